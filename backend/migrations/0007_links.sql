-- Links between items: containers, symmetric connections, embedding in note
-- texts, and the reads of an item page about what is linked to it.

-- Types that can hold other items through belongs_to.
create or replace function app.is_container_type(p_type text) returns boolean
language sql immutable
set search_path = ''
as $$
  select p_type in ('folder', 'project', 'space', 'task') or p_type like '%\_folder'
$$;

create or replace function app.type_of(p_item uuid) returns text
language sql stable security definer
set search_path = ''
as $$
  select type from public.items where id = p_item
$$;

revoke all on function app.is_container_type(text), app.type_of(uuid) from public;

-- Containers ------------------------------------------------------------------------------

-- Filing an item changes the container, so it needs the editor level there;
-- the item itself only needs to be visible. Only folders, projects, spaces and
-- tasks hold items.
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
  if not app.is_container_type(app.type_of(p_container)) then
    raise exception 'INVALID_CONTAINER: items of type % do not hold other items', app.type_of(p_container)
      using errcode = '22023';
  end if;
  insert into public.relations (from_id, to_id, kind, created_by)
  values (p_item, p_container, 'belongs_to', v_uid)
  on conflict do nothing;
  if found then
    perform app.log(p_item, v_uid, 'belongs_to.added', jsonb_build_object('container', p_container));
  end if;
  perform app.touch(v_uid);
end
$$;

-- Taking an item out changes the container as well: the same levels as filing.
create or replace function public.remove_belongs_to(p_item uuid, p_container uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_item, v_uid, 'reader');
  perform app.require_level(p_container, v_uid, 'editor');
  delete from public.relations
   where from_id = p_item and to_id = p_container and kind = 'belongs_to';
  if found then
    perform app.log(p_item, v_uid, 'belongs_to.removed', jsonb_build_object('container', p_container));
  end if;
  perform app.touch(v_uid);
end
$$;

-- Connections -------------------------------------------------------------------------------

-- A connection shows on both items, so the caller must see both and be allowed
-- to change at least one of them.
create or replace function app.require_link_levels(p_a uuid, p_b uuid, p_user uuid) returns void
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_a text;
  v_b text;
begin
  if p_a = p_b then
    raise exception 'INVALID_ARGUMENT: an item cannot be linked with itself' using errcode = '22023';
  end if;
  v_a := app.require_level(p_a, p_user, 'reader');
  v_b := app.require_level(p_b, p_user, 'reader');
  if greatest(app.level_rank(v_a), app.level_rank(v_b)) < app.level_rank('editor') then
    raise exception 'FORBIDDEN: this needs the editor level on one of the two items' using errcode = '42501';
  end if;
end
$$;
revoke all on function app.require_link_levels(uuid, uuid, uuid) from public;

-- Stored once per pair, whichever way round it was made.
create or replace function public.connect_items(p_a uuid, p_b uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_link_levels(p_a, p_b, v_uid);
  insert into public.relations (from_id, to_id, kind, created_by)
  values (p_a, p_b, 'connected_to', v_uid)
  on conflict do nothing;
  perform app.touch(v_uid);
end
$$;

create or replace function public.disconnect_items(p_a uuid, p_b uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_link_levels(p_a, p_b, v_uid);
  delete from public.relations
   where kind = 'connected_to'
     and ((from_id = p_a and to_id = p_b) or (from_id = p_b and to_id = p_a));
  perform app.touch(v_uid);
end
$$;

-- Embedding in note texts -------------------------------------------------------------------

-- Called by the note editor after each save for the references in the text.
-- An embedding that already exists is accepted even when the referenced item
-- is not visible to this editor: another editor of the note put it there, and
-- refusing it would fail every save of a shared note.
create or replace function public.embed_item(p_item uuid, p_host uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if p_item = p_host then
    raise exception 'INVALID_ARGUMENT: a note cannot embed itself' using errcode = '22023';
  end if;
  perform app.require_level(p_host, v_uid, 'editor');
  if app.type_of(p_host) <> 'note' then
    raise exception 'INVALID_ARGUMENT: only notes embed items' using errcode = '22023';
  end if;
  if exists (select 1 from public.relations
              where from_id = p_item and to_id = p_host and kind = 'embedded_in') then
    return;
  end if;
  perform app.require_level(p_item, v_uid, 'reader');
  insert into public.relations (from_id, to_id, kind, created_by)
  values (p_item, p_host, 'embedded_in', v_uid)
  on conflict do nothing;
  perform app.touch(v_uid);
end
$$;

-- Removing a reference from one's note needs no access to the referenced item.
create or replace function public.unembed_item(p_item uuid, p_host uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_host, v_uid, 'editor');
  delete from public.relations
   where from_id = p_item and to_id = p_host and kind = 'embedded_in';
  perform app.touch(v_uid);
end
$$;

-- Reads of an item page -----------------------------------------------------------------------

-- Every relation between the host and each of the given items that the caller
-- can see; dir is "out" when the item is the from side.
create or replace function public.list_my_relations(p_host uuid, p_ids uuid[])
returns table (item_id uuid, kind text, dir text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_host, v_uid, 'reader');
  return query
  select x.item_id, x.kind, x.dir
    from (select r.from_id as item_id, r.kind, 'out'::text as dir
            from public.relations r where r.to_id = p_host and r.from_id = any (p_ids)
          union all
          select r.to_id, r.kind, 'in'::text
            from public.relations r where r.from_id = p_host and r.to_id = any (p_ids)) x
   where app.can_see(x.item_id, v_uid)
   order by x.item_id, x.kind, x.dir;
end
$$;

-- How many items of each type are linked to the host: visible, not hidden
-- (a panel asked to show hidden items reads even at 0), each item once.
create or replace function public.section_counts_for_host(p_host uuid)
returns table (type text, cnt bigint)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_host, v_uid, 'reader');
  return query
  select i.type, count(*)::bigint
    from public.items i
   where i.id in (select r.from_id from public.relations r where r.to_id = p_host
                  union
                  select r.to_id from public.relations r where r.from_id = p_host)
     and app.can_see(i.id, v_uid)
     and not app.is_hidden(i.id, v_uid)
   group by i.type
   order by i.type;
end
$$;

-- Who may call what ---------------------------------------------------------------------------

revoke all on function public.remove_belongs_to(uuid, uuid), public.connect_items(uuid, uuid),
  public.disconnect_items(uuid, uuid), public.embed_item(uuid, uuid), public.unembed_item(uuid, uuid),
  public.list_my_relations(uuid, uuid[]), public.section_counts_for_host(uuid) from public, anon;
grant execute on function public.remove_belongs_to(uuid, uuid), public.connect_items(uuid, uuid),
  public.disconnect_items(uuid, uuid), public.embed_item(uuid, uuid), public.unembed_item(uuid, uuid),
  public.list_my_relations(uuid, uuid[]), public.section_counts_for_host(uuid) to authenticated, service_role;
