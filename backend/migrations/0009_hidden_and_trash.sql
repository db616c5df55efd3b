-- Hiding (personal, reversible) and giving up ownership (the trash).

-- An open task or an event still to come (a recurring one always may be).
create or replace function app.is_current(p_item uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (select 1 from public.task_details t
                  where t.item_id = p_item and t.status in ('todo', 'in_progress'))
      or exists (select 1 from public.event_details e
                  where e.item_id = p_item and e.status is distinct from 'cancelled'
                    and (e.rrule is not null or coalesce(e.ends_at, e.starts_at) >= now()))
$$;

-- Held by a current task or event the user sees and has not hidden.
create or replace function app.is_held(p_item uuid, p_user uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (
    select 1
      from (select r.to_id as other from public.relations r where r.from_id = p_item
            union
            select r.from_id from public.relations r where r.to_id = p_item) o
      join public.items i on i.id = o.other and i.type in ('task', 'event')
     where app.can_see(o.other, p_user) and not app.is_hidden(o.other, p_user)
       and app.is_current(o.other))
$$;

revoke all on function app.is_current(uuid), app.is_held(uuid, uuid) from public;

-- Hiding ---------------------------------------------------------------------------------------

-- What hiding the item would take along: the item; everything inside it,
-- attached to it or embedded in it, at any depth; and the items connected to
-- it. Places, people and tags are shared by too much to go along, and are not
-- followed. Only visible items, and none the user already hid (but the item
-- itself). Proposed (default_on) are all but connected spaces, projects and
-- folders, whose contents are not the item's. Locked rows are still current:
-- open tasks, coming events, and what such a task or event holds.
create or replace function public.hide_preview(p_item uuid)
returns table (id uuid, type text, title text, default_on boolean, locked boolean)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_item, v_uid, 'reader');
  return query
  with recursive down_ids (item_id) as (
    select p_item
    union
    select r.from_id
      from down_ids d
      join public.relations r on r.to_id = d.item_id and r.kind in ('belongs_to', 'attached_to', 'embedded_in')
      join public.items i on i.id = r.from_id and i.type not in ('place', 'contact', 'tag')
     where app.can_see(r.from_id, v_uid)
  ),
  peers as (
    select distinct case when r.from_id = p_item then r.to_id else r.from_id end as item_id
      from public.relations r
     where r.kind = 'connected_to' and p_item in (r.from_id, r.to_id)
  ),
  bundle as (
    select d.item_id, true as default_on from down_ids d
    union all
    select p.item_id, not (app.is_container_type(i.type) and i.type <> 'task')
      from peers p join public.items i on i.id = p.item_id
     where i.type not in ('place', 'contact', 'tag')
       and app.can_see(p.item_id, v_uid)
       and p.item_id not in (select d.item_id from down_ids d)
  )
  select b.item_id, i.type, i.title, b.default_on,
         app.is_current(b.item_id) or (b.item_id <> p_item and app.is_held(b.item_id, v_uid))
    from bundle b join public.items i on i.id = b.item_id
   where b.item_id = p_item or not app.is_hidden(b.item_id, v_uid)
   order by b.item_id <> p_item, i.type, i.title, b.item_id;
end
$$;

-- Hides exactly the given items for the caller; all must be visible to them.
create or replace function public.hide_apply(p_ids uuid[]) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_id uuid;
begin
  foreach v_id in array coalesce(p_ids, '{}') loop
    continue when v_id is null;
    perform app.require_level(v_id, v_uid, 'reader');
    insert into public.hidden_items (user_id, item_id) values (v_uid, v_id)
    on conflict (user_id, item_id) do nothing;
  end loop;
  perform app.touch(v_uid);
end
$$;

-- Takes back the caller's own mark; no access is needed for that.
create or replace function public.unhide(p_id uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  delete from public.hidden_items where user_id = v_uid and item_id = p_id;
  perform app.touch(v_uid);
end
$$;

-- The caller's hidden items that they can still see, last hidden first.
create or replace function public.list_my_hidden()
returns table (id uuid, type text, title text, hidden_at timestamptz)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select i.id, i.type, i.title, h.hidden_at
    from public.hidden_items h
    join public.items i on i.id = h.item_id
   where h.user_id = v_uid and app.can_see(i.id, v_uid)
   order by h.hidden_at desc, i.id;
end
$$;

-- Trash ------------------------------------------------------------------------------------------

-- The caller gives up their ownership. The item stays with its other owners;
-- when none is left it goes to the trash and grants nothing to anyone. The
-- item row is locked first, so that two co-owners renouncing at once cannot
-- both leave it to the other and end with an item nobody owns outside the trash.
create or replace function public.renounce_owner(p_scope uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform 1 from public.items where id = p_scope for update;
  perform app.require_level(p_scope, v_uid, 'owner');
  update public.item_access set renounced_at = now()
   where item_id = p_scope and user_id = v_uid;
  if not exists (select 1 from public.item_access
                  where item_id = p_scope and level = 'owner' and renounced_at is null) then
    update public.items set trashed_at = now() where id = p_scope;
  end if;
  perform app.touch(v_uid);
end
$$;

revoke all on function public.hide_preview(uuid), public.hide_apply(uuid[]), public.unhide(uuid),
  public.list_my_hidden(), public.renounce_owner(uuid) from public, anon;
grant execute on function public.hide_preview(uuid), public.hide_apply(uuid[]), public.unhide(uuid),
  public.list_my_hidden(), public.renounce_owner(uuid) to authenticated, service_role;
