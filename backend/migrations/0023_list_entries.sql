-- List entries: reading them with the list's version and storing the whole
-- array under the version check. Every entry is checked on the way in, so
-- that the readers of the array (important items, the badges, the editor)
-- never meet an entry they cannot read: one bad entry used to break them for
-- everyone who can see the list.

-- Limits of one list: as many entries as an editor can still show, and text
-- lines of a paragraph at most.
create or replace function app.list_limits(out max_entries integer, out max_text integer, out max_id integer)
language sql immutable
set search_path = ''
as $$
  select 5000, 2000, 64
$$;

-- Raises INVALID_LIST naming the first entry (counted from 1) that is not
-- {id: text, text: non-blank text, done: boolean[, priority: 1 | 2 | 3]};
-- ids are unique within the list. Unknown keys are refused rather than
-- stored and carried along unseen.
create or replace function app.check_list_rows(p_rows jsonb) returns void
language plpgsql immutable
set search_path = ''
as $$
declare
  v_lim record := app.list_limits();
  v_entry jsonb;
  v_n integer := 0;
  v_key text;
begin
  if p_rows is null or jsonb_typeof(p_rows) <> 'array' then
    raise exception 'INVALID_LIST: the entries must be an array' using errcode = '22023';
  end if;
  if jsonb_array_length(p_rows) > v_lim.max_entries then
    raise exception 'INVALID_LIST: a list may have at most % entries, this one has %',
      v_lim.max_entries, jsonb_array_length(p_rows) using errcode = '22023';
  end if;
  for v_entry in select e from jsonb_array_elements(p_rows) e loop
    v_n := v_n + 1;
    if jsonb_typeof(v_entry) <> 'object' then
      raise exception 'INVALID_LIST: entry % is not an object', v_n using errcode = '22023';
    end if;
    for v_key in select jsonb_object_keys(v_entry) loop
      if v_key not in ('id', 'text', 'done', 'priority') then
        raise exception 'INVALID_LIST: entry % has an unknown field "%"', v_n, left(v_key, 40)
          using errcode = '22023';
      end if;
    end loop;
    if jsonb_typeof(v_entry -> 'id') is distinct from 'string'
        or char_length(v_entry ->> 'id') not between 1 and v_lim.max_id then
      raise exception 'INVALID_LIST: entry % needs an id of 1 to % characters', v_n, v_lim.max_id
        using errcode = '22023';
    end if;
    if jsonb_typeof(v_entry -> 'text') is distinct from 'string' or btrim(v_entry ->> 'text') = '' then
      raise exception 'INVALID_LIST: entry % needs a text', v_n using errcode = '22023';
    end if;
    if char_length(v_entry ->> 'text') > v_lim.max_text then
      raise exception 'INVALID_LIST: entry % is longer than % characters', v_n, v_lim.max_text
        using errcode = '22001';
    end if;
    if jsonb_typeof(v_entry -> 'done') is distinct from 'boolean' then
      raise exception 'INVALID_LIST: entry % needs done as true or false', v_n using errcode = '22023';
    end if;
    if v_entry ? 'priority' and not (v_entry -> 'priority' in ('1'::jsonb, '2'::jsonb, '3'::jsonb)) then
      raise exception 'INVALID_LIST: entry % has a priority other than 1, 2 or 3', v_n using errcode = '22023';
    end if;
  end loop;
  select min(d.n) into v_n
    from (select e.n, row_number() over (partition by e.v ->> 'id' order by e.n) as k
            from jsonb_array_elements(p_rows) with ordinality e (v, n)) d
   where d.k > 1;
  if v_n is not null then
    raise exception 'INVALID_LIST: entry % repeats the id of an earlier entry', v_n using errcode = '22023';
  end if;
end
$$;

create or replace function public.get_list(p_id uuid)
returns table (rows jsonb, version integer)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_id, v_uid, 'reader');
  if (select i.type from public.items i where i.id = p_id) <> 'list' then
    raise exception 'INVALID_TYPE: the item is not a list' using errcode = '22023';
  end if;
  return query
  select coalesce(l.rows, '[]'::jsonb), i.version
    from public.items i
    left join public.list_details l on l.item_id = i.id
   where i.id = p_id;
end
$$;

-- Stores the whole array; p_expected_version must be the stored version.
-- The answer is the new version.
create or replace function public.set_list(p_id uuid, p_expected_version integer, p_rows jsonb)
returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_item public.items;
begin
  perform app.require_level(p_id, v_uid, 'editor');
  if p_expected_version is null then
    raise exception 'INVALID_ARGUMENT: the version last read is needed' using errcode = '22023';
  end if;
  select * into v_item from public.items where id = p_id for update;
  if v_item.type <> 'list' then
    raise exception 'INVALID_TYPE: the item is not a list' using errcode = '22023';
  end if;
  if p_expected_version <> v_item.version then
    raise exception 'STALE_VERSION: expected version %, the item is at version %',
      p_expected_version, v_item.version using errcode = 'P0001';
  end if;

  -- The table's trigger checks the entries.
  insert into public.list_details (item_id, rows) values (p_id, p_rows)
  on conflict (item_id) do update set rows = excluded.rows;
  update public.items
     set version = version + 1, updated_at = now(), updated_by = v_uid
   where id = p_id
   returning version into v_item.version;

  perform app.log(p_id, v_uid, 'item.updated');
  perform app.mark_seen(p_id, v_uid);
  perform app.touch(v_uid);
  return v_item.version;
end
$$;

-- Entries stored before the check: each is brought to the checked shape, the
-- older "important" mark becoming priority 3; what cannot be read as an entry
-- (not an object, no text) is dropped. Lists already in shape are left alone.
create or replace function app.repair_list_rows(p_rows jsonb) returns jsonb
language sql immutable
set search_path = ''
as $$
  select coalesce(jsonb_agg(x.entry order by x.n), '[]'::jsonb)
    from (
      select e.n,
             jsonb_strip_nulls(jsonb_build_object(
               'id', case when jsonb_typeof(e.v -> 'id') in ('string', 'number')
                               and char_length(e.v ->> 'id') between 1 and 64
                               and row_number() over (partition by e.v ->> 'id' order by e.n) = 1
                          then e.v ->> 'id' else 'r' || e.n end,
               'text', left(e.v ->> 'text', 2000),
               'done', case when jsonb_typeof(e.v -> 'done') = 'boolean' then (e.v -> 'done')::boolean
                            else coalesce(e.v ->> 'done' = 'true', false) end,
               'priority', case
                 when e.v -> 'priority' in ('1'::jsonb, '2'::jsonb, '3'::jsonb) then e.v -> 'priority'
                 when jsonb_typeof(e.v -> 'priority') = 'number' and (e.v ->> 'priority')::numeric >= 3 then '3'::jsonb
                 when jsonb_typeof(e.v -> 'priority') = 'number' and (e.v ->> 'priority')::numeric <= 1 then '1'::jsonb
                 when e.v -> 'important' = 'true'::jsonb then '3'::jsonb end)) as entry
        from jsonb_array_elements(case when jsonb_typeof(p_rows) = 'array' then p_rows else '[]'::jsonb end)
             with ordinality e (v, n)
       where jsonb_typeof(e.v) = 'object'
         and jsonb_typeof(e.v -> 'text') in ('string', 'number')
         and btrim(e.v ->> 'text') <> ''
    ) x
$$;

do $$
declare
  d record;
begin
  for d in select l.item_id, l.rows from public.list_details l loop
    begin
      perform app.check_list_rows(d.rows);
    exception when others then
      update public.list_details set rows = app.repair_list_rows(d.rows) where item_id = d.item_id;
    end;
  end loop;
end
$$;

-- From here on nothing else can reach the table: the check holds for every write.
create or replace function app.enforce_list_rows() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  perform app.check_list_rows(new.rows);
  return new;
end
$$;

create trigger list_details_rows_checked
  before insert or update of rows on public.list_details
  for each row execute function app.enforce_list_rows();

revoke all on function app.list_limits(), app.check_list_rows(jsonb), app.repair_list_rows(jsonb),
  app.enforce_list_rows() from public;
revoke all on function public.get_list(uuid), public.set_list(uuid, integer, jsonb) from public, anon;
grant execute on function public.get_list(uuid), public.set_list(uuid, integer, jsonb)
  to authenticated, service_role;
