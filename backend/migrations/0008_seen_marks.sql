-- What the user has seen: seen marks, and the three polled sets of changed,
-- commented and important items.

-- Opening an item records its version and the time; it then no longer counts
-- as changed, and comments up to now count as read.
create or replace function public.mark_item_seen(p_item uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_item, v_uid, 'reader');
  perform app.mark_seen(p_item, v_uid);
end
$$;

-- Items whose last change was someone else's and came after the user last saw
-- them. An item never opened counts once it was changed after the user got
-- access, so that merely receiving an item does not mark it.
create or replace function public.changed_items()
returns table (id uuid, item_type text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select i.id, i.type
    from public.item_access a
    join public.items i on i.id = a.item_id
    left join public.item_seen s on s.user_id = v_uid and s.item_id = i.id
   where a.user_id = v_uid and a.renounced_at is null and i.trashed_at is null
     and i.updated_by is distinct from v_uid
     and (case when s.item_id is null then i.updated_at > a.granted_at and i.version > 1
               else i.version > s.seen_version end)
     and not app.is_hidden(i.id, v_uid)
   order by i.updated_at desc;
end
$$;

-- Items with comments of others that came after the user last saw the item (or,
-- never opened, after they got access). Chats have read marks of their own.
create or replace function public.commented_items()
returns table (id uuid, item_type text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select i.id, i.type
    from public.item_access a
    join public.items i on i.id = a.item_id
    left join public.item_seen s on s.user_id = v_uid and s.item_id = i.id
   where a.user_id = v_uid and a.renounced_at is null and i.trashed_at is null
     and i.type <> 'chat'
     and exists (
       select 1 from public.messages m
        where m.anchor_id = i.id and m.deleted_at is null
          and m.author_id is distinct from v_uid
          and m.created_at > coalesce(s.seen_at, a.granted_at))
     and not app.is_hidden(i.id, v_uid)
   order by i.id;
end
$$;

-- Open high-priority tasks and lists with an open high-priority entry (the
-- same set the navigation badges count).
create or replace function public.important_items()
returns table (id uuid, item_type text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query select x.id, x.item_type from app.important_items(v_uid) x order by x.id;
end
$$;

revoke all on function public.mark_item_seen(uuid), public.changed_items(), public.commented_items(),
  public.important_items() from public, anon;
grant execute on function public.mark_item_seen(uuid), public.changed_items(), public.commented_items(),
  public.important_items() to authenticated, service_role;
