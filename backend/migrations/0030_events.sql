-- Events: their details, repeat rules with per-occurrence exceptions, the
-- split of a series, attendees and notes attached to an event, and the event
-- columns of the section read.

-- Basic shape of an RFC 5545 RRULE value (without "RRULE:"): known parts,
-- each once, a frequency, positive numbers, an UNTIL that is a date or a UTC
-- date-time, and not both COUNT and UNTIL. The client's engine evaluates the
-- rule; this only keeps texts out that no engine reads.
create or replace function app.check_rrule(p_rule text) returns void
language plpgsql immutable
set search_path = ''
as $$
declare
  v_part text;
  v_name text;
  v_value text;
  v_seen text[] := '{}';
begin
  if p_rule is null or p_rule = '' then
    return;
  end if;
  if char_length(p_rule) > 1000 then
    raise exception 'INVALID_RRULE: the repeat rule is too long' using errcode = '22023';
  end if;
  foreach v_part in array string_to_array(upper(p_rule), ';') loop
    v_name := split_part(v_part, '=', 1);
    v_value := substr(v_part, char_length(v_name) + 2);
    if strpos(v_part, '=') = 0 or v_value = '' then
      raise exception 'INVALID_RRULE: "%" is not a NAME=VALUE part', v_part using errcode = '22023';
    end if;
    if v_name = any (v_seen) then
      raise exception 'INVALID_RRULE: % is given twice', v_name using errcode = '22023';
    end if;
    v_seen := v_seen || v_name;
    case v_name
      when 'FREQ' then
        if v_value not in ('SECONDLY', 'MINUTELY', 'HOURLY', 'DAILY', 'WEEKLY', 'MONTHLY', 'YEARLY') then
          raise exception 'INVALID_RRULE: unknown frequency %', v_value using errcode = '22023';
        end if;
      when 'INTERVAL', 'COUNT' then
        if v_value !~ '^[0-9]{1,6}$' or v_value::int < 1 then
          raise exception 'INVALID_RRULE: % must be a positive whole number', v_name using errcode = '22023';
        end if;
      when 'UNTIL' then
        if v_value !~ '^[0-9]{8}(T[0-9]{6}Z)?$' then
          raise exception 'INVALID_RRULE: UNTIL must be a date (yyyymmdd) or a UTC time (yyyymmddThhmmssZ)'
            using errcode = '22023';
        end if;
        begin
          perform to_timestamp(left(v_value, 8), 'YYYYMMDD');
          if substr(v_value, 5, 2)::int not between 1 and 12 or substr(v_value, 7, 2)::int not between 1 and 31 then
            raise exception 'bad date';
          end if;
        exception when others then
          raise exception 'INVALID_RRULE: UNTIL is not a real date' using errcode = '22023';
        end;
      when 'WKST' then
        if v_value not in ('MO', 'TU', 'WE', 'TH', 'FR', 'SA', 'SU') then
          raise exception 'INVALID_RRULE: unknown week start %', v_value using errcode = '22023';
        end if;
      when 'BYDAY' then
        if v_value !~ '^([+-]?[0-9]{1,2})?(MO|TU|WE|TH|FR|SA|SU)(,([+-]?[0-9]{1,2})?(MO|TU|WE|TH|FR|SA|SU))*$' then
          raise exception 'INVALID_RRULE: BYDAY lists weekdays such as MO,WE or 1MO' using errcode = '22023';
        end if;
      when 'BYMONTH', 'BYMONTHDAY', 'BYYEARDAY', 'BYWEEKNO', 'BYHOUR', 'BYMINUTE', 'BYSECOND', 'BYSETPOS' then
        if v_value !~ '^[+-]?[0-9]{1,3}(,[+-]?[0-9]{1,3})*$' then
          raise exception 'INVALID_RRULE: % lists whole numbers', v_name using errcode = '22023';
        end if;
      else
        raise exception 'INVALID_RRULE: unknown part %', v_name using errcode = '22023';
    end case;
  end loop;
  if not 'FREQ' = any (v_seen) then
    raise exception 'INVALID_RRULE: the rule has no FREQ' using errcode = '22023';
  end if;
  if 'COUNT' = any (v_seen) and 'UNTIL' = any (v_seen) then
    raise exception 'INVALID_RRULE: COUNT and UNTIL cannot both be given' using errcode = '22023';
  end if;
end
$$;

-- A zone the database's IANA table knows, or none.
create or replace function app.check_timezone(p_zone text) returns void
language plpgsql stable
set search_path = ''
as $$
begin
  if p_zone is not null and not exists (select 1 from pg_catalog.pg_timezone_names where name = p_zone) then
    raise exception 'INVALID_TIMEZONE: unknown time zone "%"', p_zone using errcode = '22023';
  end if;
end
$$;

create or replace function app.check_event_times(p_starts_at timestamptz, p_ends_at timestamptz) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
  if p_ends_at is not null and p_starts_at is null then
    raise exception 'INVALID_ARGUMENT: an event with an end needs a start' using errcode = '22023';
  end if;
  if p_ends_at < p_starts_at then
    raise exception 'INVALID_TIME_RANGE: the end is before the start' using errcode = '22023';
  end if;
end
$$;

create or replace function app.check_location(p_text text) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
  if char_length(p_text) > 1000 then
    raise exception 'INVALID_ARGUMENT: the location is at most 1000 characters' using errcode = '22001';
  end if;
end
$$;

-- The event's row with a lock, after the caller's level is checked.
create or replace function app.lock_event(p_item uuid, p_user uuid, p_min text) returns public.event_details
language plpgsql security definer
set search_path = ''
as $$
declare
  v_row public.event_details;
begin
  perform app.require_level(p_item, p_user, p_min);
  if app.type_of(p_item) <> 'event' then
    raise exception 'INVALID_ARGUMENT: the item is not an event' using errcode = '22023';
  end if;
  perform app.ensure_type_rows(p_item);
  select * into v_row from public.event_details where item_id = p_item for update;
  return v_row;
end
$$;

create or replace function app.require_version(p_item uuid, p_expected integer) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_version integer;
begin
  select version into v_version from public.items where id = p_item for update;
  if p_expected is not null and p_expected <> v_version then
    raise exception 'STALE_VERSION: expected version %, the item is at version %', p_expected, v_version
      using errcode = 'P0001';
  end if;
end
$$;

create or replace function public.create_event(p_title text, p_starts_at timestamptz, p_ends_at timestamptz,
                                               p_location_text text, p_is_all_day boolean, p_rrule text,
                                               p_timezone text)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_id uuid;
  v_rule text := nullif(btrim(p_rrule), '');
begin
  if p_starts_at is null then
    raise exception 'INVALID_ARGUMENT: an event needs a start' using errcode = '22023';
  end if;
  perform app.check_event_times(p_starts_at, p_ends_at);
  perform app.check_timezone(p_timezone);
  perform app.check_rrule(v_rule);
  perform app.check_location(p_location_text);
  v_id := app.new_item(v_uid, 'event', p_title, null);
  update public.event_details
     set starts_at = p_starts_at, ends_at = p_ends_at,
         location_text = nullif(btrim(p_location_text), ''),
         is_all_day = coalesce(p_is_all_day, false), timezone = p_timezone, rrule = v_rule
   where item_id = v_id;
  return v_id;
end
$$;

-- A partial update: null leaves a field as it is, p_clear empties it; an
-- empty p_rrule makes the event a single one again. A null zone is kept.
create or replace function public.update_event(p_id uuid, p_expected_version integer, p_title text,
                                               p_starts_at timestamptz, p_ends_at timestamptz,
                                               p_is_all_day boolean, p_timezone text, p_location_text text,
                                               p_rrule text, p_status text, p_clear text[] default null)
returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_old public.event_details;
  v_new public.event_details;
  v_clear text[] := coalesce(p_clear, '{}');
  v_version integer;
begin
  v_old := app.lock_event(p_id, v_uid, 'editor');
  if exists (select 1 from unnest(v_clear) c where c not in ('ends_at', 'location_text', 'rrule')) then
    raise exception 'INVALID_ARGUMENT: only ends_at, location_text and rrule can be cleared' using errcode = '22023';
  end if;
  perform app.require_version(p_id, p_expected_version);

  v_new := v_old;
  v_new.starts_at := coalesce(p_starts_at, v_old.starts_at);
  v_new.ends_at := case when 'ends_at' = any (v_clear) then null else coalesce(p_ends_at, v_old.ends_at) end;
  v_new.is_all_day := coalesce(p_is_all_day, v_old.is_all_day);
  v_new.timezone := coalesce(p_timezone, v_old.timezone);
  v_new.location_text := case when 'location_text' = any (v_clear) then null
                              when p_location_text is null then v_old.location_text
                              else nullif(btrim(p_location_text), '') end;
  v_new.rrule := case when 'rrule' = any (v_clear) then null
                      when p_rrule is null then v_old.rrule
                      else nullif(btrim(p_rrule), '') end;
  v_new.status := coalesce(p_status, v_old.status);

  perform app.check_event_times(v_new.starts_at, v_new.ends_at);
  perform app.check_timezone(p_timezone);
  perform app.check_rrule(v_new.rrule);
  perform app.check_location(v_new.location_text);
  if char_length(v_new.status) > 40 then
    raise exception 'INVALID_ARGUMENT: the status is at most 40 characters' using errcode = '22001';
  end if;

  update public.event_details
     set starts_at = v_new.starts_at, ends_at = v_new.ends_at, is_all_day = v_new.is_all_day,
         timezone = v_new.timezone, location_text = v_new.location_text, rrule = v_new.rrule,
         status = v_new.status
   where item_id = p_id;
  -- A single event keeps no exceptions of a rule it no longer has.
  if v_new.rrule is null then
    delete from public.event_exceptions where item_id = p_id;
  end if;
  update public.items
     set title = case when p_title is null then title else app.title_or_untitled(p_title, v_uid) end,
         version = version + 1, updated_at = now(), updated_by = v_uid
   where id = p_id
   returning version into v_version;
  perform app.log(p_id, v_uid, 'item.updated');
  perform app.mark_seen(p_id, v_uid);
  perform app.touch(v_uid);
  return v_version;
end
$$;

create or replace function public.list_event_exceptions(p_items uuid[])
returns table (item_id uuid, original_start timestamptz, cancelled boolean, starts_at timestamptz,
               ends_at timestamptz, title text, location_text text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if cardinality(p_items) > 5000 then
    raise exception 'INVALID_ARGUMENT: at most 5000 events at once' using errcode = '22023';
  end if;
  return query
    select x.item_id, x.original_start, x.cancelled, x.starts_at, x.ends_at, x.title, x.location_text
      from public.event_exceptions x
     where x.item_id = any (coalesce(p_items, '{}'))
       and app.item_level(x.item_id, v_uid) is not null
     order by x.item_id, x.original_start;
end
$$;

-- The series an occurrence belongs to, locked, for a change of one of its dates.
create or replace function app.lock_series(p_item uuid, p_user uuid, p_expected integer, p_original timestamptz)
returns public.event_details
language plpgsql security definer
set search_path = ''
as $$
declare
  v_row public.event_details;
begin
  v_row := app.lock_event(p_item, p_user, 'editor');
  perform app.require_version(p_item, p_expected);
  if v_row.rrule is null then
    raise exception 'NOT_RECURRING: the event does not repeat' using errcode = '22023';
  end if;
  if p_original is null then
    raise exception 'INVALID_ARGUMENT: the occurrence''s original start is missing' using errcode = '22023';
  end if;
  if p_original < v_row.starts_at then
    raise exception 'INVALID_ARGUMENT: the series has no occurrence before its start' using errcode = '22023';
  end if;
  return v_row;
end
$$;

create or replace function public.set_event_instance(p_item uuid, p_expected_version integer,
                                                     p_original_start timestamptz, p_starts_at timestamptz,
                                                     p_ends_at timestamptz, p_title text, p_location_text text,
                                                     p_clear text[] default null)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_clear text[] := coalesce(p_clear, '{}');
  v_old public.event_exceptions;
  v_new public.event_exceptions;
begin
  perform app.lock_series(p_item, v_uid, p_expected_version, p_original_start);
  if exists (select 1 from unnest(v_clear) c where c not in ('starts_at', 'ends_at', 'title', 'location_text')) then
    raise exception 'INVALID_ARGUMENT: only starts_at, ends_at, title and location_text can be cleared'
      using errcode = '22023';
  end if;
  select * into v_old from public.event_exceptions
   where item_id = p_item and original_start = p_original_start;
  v_new.item_id := p_item;
  v_new.original_start := p_original_start;
  v_new.cancelled := coalesce(v_old.cancelled, false);
  v_new.starts_at := case when 'starts_at' = any (v_clear) then null else coalesce(p_starts_at, v_old.starts_at) end;
  v_new.ends_at := case when 'ends_at' = any (v_clear) then null else coalesce(p_ends_at, v_old.ends_at) end;
  v_new.title := case when 'title' = any (v_clear) then null else coalesce(nullif(btrim(p_title), ''), v_old.title) end;
  v_new.location_text := case when 'location_text' = any (v_clear) then null
                              else coalesce(nullif(btrim(p_location_text), ''), v_old.location_text) end;
  perform app.check_event_times(coalesce(v_new.starts_at, p_original_start), v_new.ends_at);
  perform app.check_location(v_new.location_text);
  perform app.check_title('event', v_new.title);

  insert into public.event_exceptions as x
         (item_id, original_start, cancelled, starts_at, ends_at, title, location_text)
  values (p_item, p_original_start, v_new.cancelled, v_new.starts_at, v_new.ends_at, v_new.title, v_new.location_text)
  on conflict (item_id, original_start) do update
    set starts_at = excluded.starts_at, ends_at = excluded.ends_at, title = excluded.title,
        location_text = excluded.location_text;
  perform app.log(p_item, v_uid, 'event.instance_changed', jsonb_build_object('original_start', p_original_start));
  perform app.touch(v_uid);
end
$$;

create or replace function public.cancel_event_instance(p_item uuid, p_expected_version integer,
                                                        p_original_start timestamptz)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.lock_series(p_item, v_uid, p_expected_version, p_original_start);
  insert into public.event_exceptions (item_id, original_start, cancelled)
  values (p_item, p_original_start, true)
  on conflict (item_id, original_start) do update set cancelled = true;
  perform app.log(p_item, v_uid, 'event.instance_cancelled', jsonb_build_object('original_start', p_original_start));
  perform app.touch(v_uid);
end
$$;

-- A restored occurrence keeps the new values it had been moved to; one that
-- was only cancelled leaves no exception behind.
create or replace function public.restore_event_instance(p_item uuid, p_expected_version integer,
                                                         p_original_start timestamptz)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.lock_series(p_item, v_uid, p_expected_version, p_original_start);
  update public.event_exceptions set cancelled = false
   where item_id = p_item and original_start = p_original_start;
  delete from public.event_exceptions
   where item_id = p_item and original_start = p_original_start
     and starts_at is null and ends_at is null and title is null and location_text is null;
  perform app.log(p_item, v_uid, 'event.instance_restored', jsonb_build_object('original_start', p_original_start));
  perform app.touch(v_uid);
end
$$;

-- "This and following": the old series ends before p_at (its rule as the
-- client cut it), a new event takes the rest with the old one's text,
-- attendees, place, links and sharing. Exceptions after p_at move with it,
-- shifted by as much as the new start moves the first date.
create or replace function public.split_event_series(p_item uuid, p_expected_version integer, p_at timestamptz,
                                                     p_old_rrule text, p_new_rrule text,
                                                     p_starts_at timestamptz, p_ends_at timestamptz,
                                                     p_title text, p_location_text text)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_old public.event_details;
  v_item public.items;
  v_new uuid;
  v_old_rule text := nullif(btrim(p_old_rrule), '');
  v_new_rule text := nullif(btrim(p_new_rrule), '');
  v_start timestamptz := coalesce(p_starts_at, p_at);
begin
  v_old := app.lock_series(p_item, v_uid, p_expected_version, p_at);
  if v_old_rule is null or v_new_rule is null then
    raise exception 'INVALID_ARGUMENT: both parts of a split need a repeat rule' using errcode = '22023';
  end if;
  if p_at <= v_old.starts_at then
    raise exception 'INVALID_ARGUMENT: a series is split after its first occurrence' using errcode = '22023';
  end if;
  perform app.check_rrule(v_old_rule);
  perform app.check_rrule(v_new_rule);
  perform app.check_event_times(v_start, p_ends_at);
  perform app.check_location(p_location_text);
  select * into v_item from public.items where id = p_item;

  v_new := app.new_item(v_uid, 'event', coalesce(nullif(btrim(p_title), ''), v_item.title), v_item.body);
  update public.event_details
     set starts_at = v_start, ends_at = p_ends_at,
         location_text = coalesce(nullif(btrim(p_location_text), ''), v_old.location_text),
         is_all_day = v_old.is_all_day, timezone = v_old.timezone, rrule = v_new_rule, status = v_old.status
   where item_id = v_new;

  insert into public.event_exceptions (item_id, original_start, cancelled, starts_at, ends_at, title, location_text)
  select v_new, x.original_start + (v_start - p_at), x.cancelled, x.starts_at, x.ends_at, x.title, x.location_text
    from public.event_exceptions x
   where x.item_id = p_item and x.original_start > p_at;
  delete from public.event_exceptions where item_id = p_item and original_start >= p_at;

  insert into public.relations (from_id, to_id, kind, created_by)
  select v_new, r.to_id, r.kind, v_uid from public.relations r where r.from_id = p_item and r.to_id <> v_new
  on conflict do nothing;
  insert into public.relations (from_id, to_id, kind, created_by)
  select r.from_id, v_new, r.kind, v_uid from public.relations r where r.to_id = p_item and r.from_id <> v_new
  on conflict do nothing;
  insert into public.item_access (item_id, user_id, level, source, granted_by)
  select v_new, a.user_id, a.level, a.source, v_uid
    from public.item_access a
   where a.item_id = p_item and a.user_id <> v_uid and a.renounced_at is null
  on conflict do nothing;

  update public.event_details set rrule = v_old_rule where item_id = p_item;
  update public.items set version = version + 1, updated_at = now(), updated_by = v_uid where id = p_item;
  perform app.log(p_item, v_uid, 'event.split', jsonb_build_object('at', p_at, 'new_event', v_new));
  perform app.touch(v_uid);
  return v_new;
end
$$;

create or replace function app.require_types(p_a uuid, p_type_a text, p_b uuid, p_type_b text) returns void
language plpgsql stable security definer
set search_path = ''
as $$
begin
  if app.type_of(p_a) is distinct from p_type_a or app.type_of(p_b) is distinct from p_type_b then
    raise exception 'INVALID_ARGUMENT: this links a % with a %', p_type_a, p_type_b using errcode = '22023';
  end if;
end
$$;

-- The event holds its attendees: the relation runs from the event to the contact.
create or replace function public.add_attendee(p_event uuid, p_contact uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_link_levels(p_event, p_contact, v_uid);
  perform app.require_types(p_event, 'event', p_contact, 'contact');
  insert into public.relations (from_id, to_id, kind, created_by)
  values (p_event, p_contact, 'attending', v_uid)
  on conflict do nothing;
  if found then
    perform app.log(p_event, v_uid, 'attendee.added', jsonb_build_object('contact', p_contact));
  end if;
  perform app.touch(v_uid);
end
$$;

create or replace function public.remove_attendee(p_event uuid, p_contact uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_link_levels(p_event, p_contact, v_uid);
  delete from public.relations where from_id = p_event and to_id = p_contact and kind = 'attending';
  if found then
    perform app.log(p_event, v_uid, 'attendee.removed', jsonb_build_object('contact', p_contact));
  end if;
  perform app.touch(v_uid);
end
$$;

-- A note attached to an item, the way a file is: note → item, "attached_to".
create or replace function public.attach_note(p_note uuid, p_item uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_link_levels(p_note, p_item, v_uid);
  if app.type_of(p_note) is distinct from 'note' then
    raise exception 'INVALID_ARGUMENT: only a note is attached this way' using errcode = '22023';
  end if;
  insert into public.relations (from_id, to_id, kind, created_by)
  values (p_note, p_item, 'attached_to', v_uid)
  on conflict do nothing;
  if found then
    perform app.log(p_item, v_uid, 'note.attached', jsonb_build_object('note', p_note));
  end if;
  perform app.touch(v_uid);
end
$$;

-- The section read with each event's details beside its tree columns.
drop function if exists public.list_my_events(boolean, uuid);
create function public.list_my_events(p_show_all boolean default false, p_host uuid default null)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text, is_orphan boolean,
               parents jsonb, rel_kind text, rel_dir text, starts_at timestamptz, ends_at timestamptz,
               location_text text, is_all_day boolean, timezone text, rrule text)
language sql stable security definer
set search_path = ''
as $$
  select t.id, t.title, t.item_type, t.created_at, t.my_level, t.is_orphan, t.parents, t.rel_kind, t.rel_dir,
         e.starts_at, e.ends_at, e.location_text, coalesce(e.is_all_day, false), e.timezone, e.rrule
    from app.tree_rows(app.tree_caller(p_host), array['event'], array[]::text[], p_host,
                       coalesce(p_show_all, false)) t
    left join public.event_details e on e.item_id = t.id
$$;

create policy event_exceptions_read on public.event_exceptions for select to authenticated
  using (app.my_level(item_id) is not null);

revoke all on function
  app.check_rrule(text), app.check_timezone(text), app.check_event_times(timestamptz, timestamptz),
  app.check_location(text), app.lock_event(uuid, uuid, text), app.require_version(uuid, integer),
  app.lock_series(uuid, uuid, integer, timestamptz), app.require_types(uuid, text, uuid, text)
  from public, anon, authenticated;
revoke all on function
  public.create_event(text, timestamptz, timestamptz, text, boolean, text, text),
  public.update_event(uuid, integer, text, timestamptz, timestamptz, boolean, text, text, text, text, text[]),
  public.list_event_exceptions(uuid[]),
  public.set_event_instance(uuid, integer, timestamptz, timestamptz, timestamptz, text, text, text[]),
  public.cancel_event_instance(uuid, integer, timestamptz),
  public.restore_event_instance(uuid, integer, timestamptz),
  public.split_event_series(uuid, integer, timestamptz, text, text, timestamptz, timestamptz, text, text),
  public.add_attendee(uuid, uuid), public.remove_attendee(uuid, uuid), public.attach_note(uuid, uuid),
  public.list_my_events(boolean, uuid)
  from public, anon;
grant execute on function
  public.create_event(text, timestamptz, timestamptz, text, boolean, text, text),
  public.update_event(uuid, integer, text, timestamptz, timestamptz, boolean, text, text, text, text, text[]),
  public.list_event_exceptions(uuid[]),
  public.set_event_instance(uuid, integer, timestamptz, timestamptz, timestamptz, text, text, text[]),
  public.cancel_event_instance(uuid, integer, timestamptz),
  public.restore_event_instance(uuid, integer, timestamptz),
  public.split_event_series(uuid, integer, timestamptz, text, text, timestamptz, timestamptz, text, text),
  public.add_attendee(uuid, uuid), public.remove_attendee(uuid, uuid), public.attach_note(uuid, uuid),
  public.list_my_events(boolean, uuid)
  to authenticated, service_role;
