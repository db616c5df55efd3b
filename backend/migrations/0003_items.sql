-- Items: reading, creating and versioned updating, containers, levels,
-- creators, last changes and the navigation badges.

-- Raises unless the user holds at least p_min on the item. An item the user
-- cannot see at all is reported as missing, so that ids do not leak.
create or replace function app.require_level(p_item uuid, p_user uuid, p_min text) returns text
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_level text := app.item_level(p_item, p_user);
begin
  if v_level is null then
    raise exception 'NOT_FOUND: no such item' using errcode = 'P0002';
  end if;
  if app.level_rank(v_level) < app.level_rank(p_min) then
    raise exception 'FORBIDDEN: this needs the % level', p_min using errcode = '42501';
  end if;
  return v_level;
end
$$;

create or replace function app.log(p_item uuid, p_actor uuid, p_opcode text, p_details jsonb default null)
returns void
language sql volatile security definer
set search_path = ''
as $$
  insert into public.activity_log (item_id, actor_id, opcode, details)
  values (p_item, p_actor, p_opcode, p_details)
$$;

-- The writer has seen what they wrote: their own change does not count as new.
create or replace function app.mark_seen(p_item uuid, p_user uuid) returns void
language sql volatile security definer
set search_path = ''
as $$
  insert into public.item_seen (user_id, item_id, seen_version, seen_at)
  select p_user, i.id, i.version, now() from public.items i where i.id = p_item
  on conflict (user_id, item_id) do update
    set seen_version = excluded.seen_version, seen_at = excluded.seen_at
$$;

-- Note bodies are limited to 512 KiB of UTF-8.
create or replace function app.check_body(p_body text) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
  if p_body is not null and octet_length(p_body) > 524288 then
    raise exception 'BODY_TOO_LARGE: the text is larger than 512 KB' using errcode = '22001';
  end if;
end
$$;

-- A blank title is stored as the "(untitled)" text of the saving user.
create or replace function app.title_or_untitled(p_title text, p_user uuid) returns text
language sql stable
set search_path = ''
as $$
  select case when p_title is null or btrim(p_title) = '' then app.untitled_text(p_user) else p_title end
$$;

-- Creates an item owned by the user, with its detail row where the type has one.
create or replace function app.new_item(p_user uuid, p_type text, p_title text, p_body text default null)
returns uuid
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_id uuid;
begin
  perform app.check_body(p_body);
  insert into public.items (type, title, body, created_by, updated_by)
  values (p_type, app.title_or_untitled(p_title, p_user), p_body, p_user, p_user)
  returning id into v_id;
  insert into public.item_access (item_id, user_id, level, granted_by)
  values (v_id, p_user, 'owner', p_user);
  case p_type
    when 'list' then insert into public.list_details (item_id) values (v_id);
    when 'project' then insert into public.project_details (item_id) values (v_id);
    else null;
  end case;
  perform app.log(v_id, p_user, 'item.created');
  perform app.mark_seen(v_id, p_user);
  perform app.touch(p_user);
  return v_id;
end
$$;

revoke all on all functions in schema app from public;
grant execute on function app.my_level(uuid), app.level_rank(text) to anon, authenticated, service_role;

-- Item record -----------------------------------------------------------------------------

create or replace function public.get_item(p_id uuid)
returns table (id uuid, type text, title text, body text, version integer,
               created_at timestamptz, updated_at timestamptz)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select i.id, i.type, i.title, i.body, i.version, i.created_at, i.updated_at
    from public.items i
   where i.id = p_id and app.item_level(i.id, v_uid) is not null;
end
$$;

-- Types created here; the others have creation calls of their own that also
-- fill their details.
create or replace function public.create_item(p_type text, p_title text, p_body text default null)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if p_type is null or p_type not in ('note', 'list', 'project', 'folder', 'note_folder',
      'list_folder', 'mail_folder', 'contact_folder', 'chat_folder', 'place_folder') then
    raise exception 'INVALID_TYPE: items of type % are not created this way', coalesce(p_type, 'null')
      using errcode = '22023';
  end if;
  return app.new_item(v_uid, p_type, p_title, p_body);
end
$$;

-- Partial update: a null field is left as it is unless named in p_clear.
-- p_expected_version must match the stored version (null skips the check);
-- the answer is the new version.
create or replace function public.update_item(
  p_id uuid, p_expected_version integer, p_title text, p_body text, p_clear text[] default null)
returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_item public.items;
  v_title text;
  v_body text;
begin
  perform app.require_level(p_id, v_uid, 'editor');
  if p_clear is not null and exists (select 1 from unnest(p_clear) c where c not in ('title', 'body')) then
    raise exception 'INVALID_ARGUMENT: only title and body can be cleared' using errcode = '22023';
  end if;
  select * into v_item from public.items where id = p_id for update;
  if p_expected_version is not null and p_expected_version <> v_item.version then
    raise exception 'STALE_VERSION: expected version %, the item is at version %',
      p_expected_version, v_item.version using errcode = 'P0001';
  end if;
  perform app.check_body(p_body);

  v_title := case
    when 'title' = any (coalesce(p_clear, '{}')) then app.untitled_text(v_uid)
    when p_title is null then v_item.title
    else app.title_or_untitled(p_title, v_uid) end;
  v_body := case
    when 'body' = any (coalesce(p_clear, '{}')) then null
    when p_body is null then v_item.body
    else p_body end;

  update public.items
     set title = v_title, body = v_body, version = version + 1,
         updated_at = now(), updated_by = v_uid
   where id = p_id
   returning version into v_item.version;

  perform app.log(p_id, v_uid, 'item.updated');
  perform app.mark_seen(p_id, v_uid);
  perform app.touch(v_uid);
  return v_item.version;
end
$$;

-- Containers ------------------------------------------------------------------------------

-- Putting an item into a container changes the container, so it needs the
-- editor level there; the item itself only needs to be visible.
create or replace function public.add_belongs_to(p_item uuid, p_container uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if p_item = p_container then
    raise exception 'INVALID_ARGUMENT: an item cannot contain itself' using errcode = '22023';
  end if;
  perform app.require_level(p_item, v_uid, 'reader');
  perform app.require_level(p_container, v_uid, 'editor');
  insert into public.relations (from_id, to_id, kind, created_by)
  values (p_item, p_container, 'belongs_to', v_uid)
  on conflict do nothing;
  if found then
    perform app.log(p_item, v_uid, 'belongs_to.added', jsonb_build_object('container', p_container));
  end if;
  perform app.touch(v_uid);
end
$$;

-- Reads keyed by lists of ids -----------------------------------------------------------------

create or replace function public.my_levels(p_ids uuid[])
returns table (item_id uuid, level text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select x.id, x.level
    from (select d.id, app.item_level(d.id, v_uid) as level
            from (select distinct unnest(p_ids) as id) d) x
   where x.level is not null;
end
$$;

create or replace function public.item_creators(p_ids uuid[])
returns table (item_id uuid, user_id uuid, name text, is_me boolean)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select i.id, i.created_by, p.display_name, coalesce(i.created_by = v_uid, false)
    from public.items i
    left join public.profiles p on p.id = i.created_by
   where i.id = any (p_ids) and app.item_level(i.id, v_uid) is not null;
end
$$;

create or replace function public.list_my_updated_at(p_ids uuid[])
returns table (item_id uuid, updated_at timestamptz, version integer, updated_by_name text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select i.id, i.updated_at, i.version, p.display_name
    from public.items i
    left join public.profiles p on p.id = i.updated_by
   where i.id = any (p_ids) and app.item_level(i.id, v_uid) is not null;
end
$$;

-- Navigation badges ---------------------------------------------------------------------------

-- The section a type is listed in (folder types count as their section).
create or replace function app.section_of(p_type text) returns text
language sql immutable
set search_path = ''
as $$
  select case
    when p_type = 'folder' then 'file'
    when p_type like '%\_folder' then left(p_type, -7)
    else p_type end
$$;

-- Items that matter now: open high-priority tasks, and lists with an open
-- high-priority entry.
create or replace function app.important_items(p_user uuid)
returns table (id uuid, item_type text)
language sql stable security definer
set search_path = ''
as $$
  select i.id, i.type
    from public.items i
    join public.item_access a on a.item_id = i.id and a.user_id = p_user and a.renounced_at is null
   where i.trashed_at is null
     and not exists (select 1 from public.hidden_items h where h.user_id = p_user and h.item_id = i.id)
     and (
       (i.type = 'task' and exists (
          select 1 from public.task_details t
           where t.item_id = i.id and t.priority >= 3 and t.status in ('todo', 'in_progress')))
       or
       (i.type = 'list' and exists (
          select 1 from public.list_details l, jsonb_array_elements(l.rows) e
           where l.item_id = i.id
             and not coalesce((e ->> 'done')::boolean, false)
             and (case when jsonb_typeof(e -> 'priority') = 'number' then (e ->> 'priority')::numeric >= 3
                       else coalesce((e ->> 'important')::boolean, false) end)))
     )
$$;

-- Counts under the section type: offers waiting for an answer (plus pending
-- task assignments under "task"); "chat_unread": unread messages of others in
-- the user's chats; "important:<type>": items that matter now.
create or replace function public.nav_badges()
returns table (key text, cnt bigint)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  with offers as (
    select app.section_of(i.type) as k, count(*) as n
      from public.access_offers o join public.items i on i.id = o.item_id
     where o.user_id = v_uid and not o.hidden and i.trashed_at is null
     group by 1
  ),
  assignments as (
    select 'task'::text as k, count(*) as n
      from public.task_assignments t join public.items i on i.id = t.task_id
     where t.user_id = v_uid and t.state = 'assigned' and i.trashed_at is null
  ),
  unread as (
    select 'chat_unread'::text as k, count(*) as n
      from public.chat_details c
      join public.messages m on m.anchor_id = c.item_id
      left join public.chat_reads r on r.chat_id = c.item_id and r.user_id = v_uid
     where app.item_level(c.item_id, v_uid) is not null
       and m.deleted_at is null
       and m.author_id is distinct from v_uid
       and (r.last_read_at is null or m.created_at > r.last_read_at)
  ),
  important as (
    select 'important:' || app.section_of(x.item_type) as k, count(*) as n
      from app.important_items(v_uid) x
     group by 1
  )
  select a.k, sum(a.n)::bigint
    from (select * from offers union all select * from assignments
          union all select * from unread union all select * from important) a
   group by a.k
  having sum(a.n) > 0;
end
$$;

-- Who may call what ---------------------------------------------------------------------------

revoke all on function public.get_item(uuid), public.create_item(text, text, text),
  public.update_item(uuid, integer, text, text, text[]), public.add_belongs_to(uuid, uuid),
  public.my_levels(uuid[]), public.item_creators(uuid[]), public.list_my_updated_at(uuid[]),
  public.nav_badges() from public, anon;
grant execute on function public.get_item(uuid), public.create_item(text, text, text),
  public.update_item(uuid, integer, text, text, text[]), public.add_belongs_to(uuid, uuid),
  public.my_levels(uuid[]), public.item_creators(uuid[]), public.list_my_updated_at(uuid[]),
  public.nav_badges() to authenticated, service_role;
