-- The local change source of the realtime channel. Hosted projects stream the
-- tables of publication supabase_realtime from the write-ahead log; here each
-- published table gets a trigger that keeps the changed row in a small queue
-- and wakes the gateway with an empty notification (a row can be larger than
-- a notification may be). The gateway takes the queue's rows as it delivers
-- them. Local use only; idempotent, applied on every start.

create schema if not exists realtime_local;
revoke all on schema realtime_local from public;

create table if not exists realtime_local.changes (
  id bigserial primary key,
  rel oid not null,
  op text not null,
  record jsonb,
  old_record jsonb,
  at timestamptz not null default clock_timestamp()
);
revoke all on realtime_local.changes from public, anon, authenticated, service_role;

create or replace function realtime_local.capture() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
  insert into realtime_local.changes (rel, op, record, old_record)
  values (tg_relid, tg_op,
          case when tg_op <> 'DELETE' then to_jsonb(new) end,
          case when tg_op <> 'INSERT' then to_jsonb(old) end);
  -- Equal payloads fold into one per transaction: one wake-up per commit.
  perform pg_notify('kelvoria_realtime', '');
  return null;
end
$$;
revoke all on function realtime_local.capture() from public;

-- Puts the trigger on every table of the publication and takes it off tables
-- that left it. The gateway calls it after the migrations, and whenever its
-- listening connection starts.
create or replace function realtime_local.sync_triggers() returns void
language plpgsql as $$
declare
  r record;
begin
  for r in
    select c.oid::regclass as rel
      from pg_publication_tables p
      join pg_namespace n on n.nspname = p.schemaname
      join pg_class c on c.relnamespace = n.oid and c.relname = p.tablename
     where p.pubname = 'supabase_realtime'
       and not exists (select 1 from pg_trigger t where t.tgrelid = c.oid and t.tgname = 'kelvoria_realtime_capture')
  loop
    execute format('create trigger kelvoria_realtime_capture after insert or update or delete on %s '
                   'for each row execute function realtime_local.capture()', r.rel);
  end loop;
  for r in
    select t.tgrelid::regclass as rel
      from pg_trigger t
     where t.tgname = 'kelvoria_realtime_capture'
       and not exists (
         select 1 from pg_publication_tables p
           join pg_namespace n on n.nspname = p.schemaname
           join pg_class c on c.relnamespace = n.oid and c.relname = p.tablename
          where p.pubname = 'supabase_realtime' and c.oid = t.tgrelid)
  loop
    execute format('drop trigger kelvoria_realtime_capture on %s', r.rel);
  end loop;
end
$$;
revoke all on function realtime_local.sync_triggers() from public;

-- One filter condition ({column, op, values}) as SQL over the row alias r.
create or replace function realtime_local.condition_sql(p_rel regclass, p_cond jsonb) returns text
language plpgsql stable as $$
declare
  _type text;
  _col text := p_cond->>'column';
  _op text := p_cond->>'op';
  _sym text;
begin
  select format_type(a.atttypid, a.atttypmod) into _type
    from pg_attribute a
   where a.attrelid = p_rel and a.attname = _col and a.attnum > 0 and not a.attisdropped;
  if _type is null then
    raise exception 'column % does not exist on %', _col, p_rel using errcode = '42703';
  end if;
  if _op = 'in' then
    return format('r.%I in (%s)', _col,
                  (select string_agg(format('cast(%L as %s)', v, _type), ', ')
                     from jsonb_array_elements_text(p_cond->'values') v));
  end if;
  _sym := case _op when 'eq' then '=' when 'neq' then '<>' when 'lt' then '<' when 'lte' then '<='
                   when 'gt' then '>' when 'gte' then '>=' end;
  if _sym is null then
    raise exception 'operator % is not supported', _op using errcode = '22023';
  end if;
  return format('r.%I %s cast(%L as %s)', _col, _sym, p_cond->'values'->>0, _type);
end
$$;
revoke all on function realtime_local.condition_sql(regclass, jsonb) from public;

-- Why a subscription cannot be served, or null when it can: the table must
-- exist, be published and have a primary key; filter columns must exist and
-- the values must read as the column's type.
create or replace function realtime_local.subscription_problem(p_schema text, p_table text, p_sets jsonb)
returns text
language plpgsql as $$
declare
  _rel regclass;
  _set jsonb;
  _cond jsonb;
  _sql text;
begin
  select c.oid into _rel
    from pg_class c join pg_namespace n on n.oid = c.relnamespace
   where n.nspname = p_schema and c.relname = p_table and c.relkind in ('r', 'p');
  if _rel is null then
    return format('table %s.%s does not exist', p_schema, p_table);
  end if;
  if not exists (select 1 from pg_publication_tables
                  where pubname = 'supabase_realtime' and schemaname = p_schema and tablename = p_table) then
    return format('table %s.%s is not in publication supabase_realtime', p_schema, p_table);
  end if;
  if not exists (select 1 from pg_index where indrelid = _rel and indisprimary) then
    return format('table %s.%s has no primary key', p_schema, p_table);
  end if;
  for _set in select * from jsonb_array_elements(p_sets) loop
    for _cond in select * from jsonb_array_elements(_set) loop
      begin
        _sql := realtime_local.condition_sql(_rel, _cond);
        execute format('select %s from jsonb_populate_record(null::%s, null) r', _sql, _rel);
      exception when others then
        return format('invalid filter on %s.%s: %s', p_schema, p_table, sqlerrm);
      end;
    end loop;
  end loop;
  return null;
end
$$;
revoke all on function realtime_local.subscription_problem(text, text, jsonb) from public;

-- The read rule of p_role on a table as an expression over the row (alias:
-- the table's own name), for rows that are gone: the table grant and the
-- USING clauses of its select policies, combined as PostgreSQL does.
create or replace function realtime_local.read_rule(p_rel regclass, p_role text) returns text
language sql stable as $$
  select case
    when not has_table_privilege(p_role, p_rel, 'SELECT') then 'false'
    when not c.relrowsecurity or r.rolbypassrls then 'true'
    else coalesce((select string_agg('(' || pg_get_expr(p.polqual, p.polrelid) || ')', ' or ')
                     from pg_policy p
                    where p.polrelid = c.oid and p.polpermissive and p.polcmd in ('r', '*')
                      and p.polqual is not null and (0 = any(p.polroles) or r.oid = any(p.polroles))), 'false')
         || coalesce(' and ' || (select string_agg('(' || pg_get_expr(p.polqual, p.polrelid) || ')', ' and ')
                     from pg_policy p
                    where p.polrelid = c.oid and not p.polpermissive and p.polcmd in ('r', '*')
                      and p.polqual is not null and (0 = any(p.polroles) or r.oid = any(p.polroles))), '')
  end
  from pg_class c, pg_roles r
  where c.oid = p_rel and r.rolname = p_role
$$;
revoke all on function realtime_local.read_rule(regclass, text) from public;

-- For one change: which filter sets match the row as written, and which
-- readers ({role, claims, sub}) may read it, each asked under that reader's
-- role and claims, so row-level security decides. A row that is gone
-- (delete) is judged by the read rule over its last image. Also the columns
-- with their types and the primary key of the row. One call per change,
-- however many subscribers.
create or replace function realtime_local.deliverable(
  p_rel regclass, p_op text, p_row jsonb, p_readers jsonb, p_sets jsonb,
  out visible boolean[], out matched boolean[], out columns jsonb, out keys jsonb)
language plpgsql as $$
declare
  _set jsonb;
  _reader jsonb;
  _expr text;
  _ok boolean;
  _key_match text;
  _relname text;
  _rule text;
begin
  select relname into _relname from pg_class where oid = p_rel;
  select jsonb_agg(jsonb_build_object('name', a.attname, 'type', t.typname) order by a.attnum)
    into columns
    from pg_attribute a join pg_type t on t.oid = a.atttypid
   where a.attrelid = p_rel and a.attnum > 0 and not a.attisdropped;
  select string_agg(format('t.%I = r.%I', a.attname, a.attname), ' and '),
         jsonb_object_agg(a.attname, p_row -> a.attname)
    into _key_match, keys
    from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey)
   where i.indrelid = p_rel and i.indisprimary;

  matched := '{}';
  for _set in select * from jsonb_array_elements(p_sets) loop
    begin
      select coalesce(string_agg(realtime_local.condition_sql(p_rel, c), ' and '), 'true') into _expr
        from jsonb_array_elements(_set) c;
      execute format('select coalesce((%s), false) from jsonb_populate_record(null::%s, $1) r', _expr, p_rel)
        into _ok using p_row;
    exception when others then
      _ok := false;
    end;
    matched := matched || _ok;
  end loop;

  visible := '{}';
  for _reader in select * from jsonb_array_elements(p_readers) loop
    _ok := false;
    if p_op = 'DELETE' then
      _rule := realtime_local.read_rule(p_rel, _reader->>'role');
    end if;
    perform set_config('role', _reader->>'role', true),
            set_config('request.jwt.claims', _reader->>'claims', true),
            set_config('request.jwt.claim.sub', coalesce(_reader->>'sub', ''), true),
            set_config('request.jwt.claim.role', _reader->>'role', true);
    begin
      if _key_match is null then
        _ok := false;
      elsif p_op = 'DELETE' then
        execute format('select exists (select 1 from jsonb_populate_record(null::%s, $1) as %I where %s)',
                       p_rel, _relname, _rule)
          into _ok using p_row;
      else
        execute format('select exists (select 1 from %s t, jsonb_populate_record(null::%s, $1) r where %s)',
                       p_rel, p_rel, _key_match)
          into _ok using p_row;
      end if;
    exception when others then
      _ok := false;
    end;
    perform set_config('role', 'none', true);
    visible := visible || coalesce(_ok, false);
  end loop;
end
$$;
revoke all on function realtime_local.deliverable(regclass, text, jsonb, jsonb, jsonb) from public;
