-- Every item has the rows its type needs from the moment it exists: the
-- detail row that the type's reads and updates expect, a chat's kind, a
-- space's kind, and a tag's name in its creator's set of names, where it is
-- unique. Items stored before this without them get them here.
--
-- Members of chats and spaces are their access rows, which creation already
-- makes (the creator is the owner). Files and mail are not covered: a file
-- item is made together with its first upload and a mail item with the
-- captured message, both of which fill their detail rows themselves.

-- Tag names ------------------------------------------------------------------------------------

-- How a tag's name is compared: trimmed, ignoring letter case.
create or replace function app.tag_name_key(p_name text) returns text
language sql immutable
set search_path = ''
as $$
  select lower(btrim(coalesce(p_name, '')))
$$;

-- The tag's name is its title; the key and the creator whose names it is unique
-- among live beside the colour.
alter table public.tag_details
  add column owner_id uuid references public.profiles (id) on delete set null,
  add column name_key text;

create or replace function app.require_free_tag_name(p_owner uuid, p_name text, p_except uuid) returns void
language plpgsql stable security definer
set search_path = ''
as $$
begin
  if p_owner is not null and exists (
      select 1 from public.tag_details d
       where d.owner_id = p_owner and d.name_key = app.tag_name_key(p_name)
         and d.item_id is distinct from p_except) then
    raise exception 'TAG_EXISTS: there is already a tag named "%"', btrim(p_name) using errcode = '23505';
  end if;
end
$$;

-- A renamed tag takes its new name along, and may not take one already used.
create or replace function app.sync_tag_name() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  v_owner uuid := (select d.owner_id from public.tag_details d where d.item_id = new.id);
begin
  perform app.require_free_tag_name(v_owner, new.title, new.id);
  update public.tag_details set name_key = app.tag_name_key(new.title) where item_id = new.id;
  return null;
end
$$;

create trigger items_tag_name
  after update of title on public.items
  for each row when (new.type = 'tag' and new.title is distinct from old.title)
  execute function app.sync_tag_name();

-- Rows of each type ----------------------------------------------------------------------------

-- Adds whatever the item's type needs and the item lacks; rows already there
-- are left as they are, so it serves creation and repair alike.
create or replace function app.ensure_type_rows(p_item uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_item public.items;
begin
  select * into v_item from public.items where id = p_item;
  if not found then
    return;
  end if;
  case v_item.type
    when 'task' then insert into public.task_details (item_id) values (p_item) on conflict do nothing;
    when 'event' then insert into public.event_details (item_id) values (p_item) on conflict do nothing;
    when 'place' then insert into public.place_details (item_id) values (p_item) on conflict do nothing;
    when 'contact' then insert into public.contact_details (item_id) values (p_item) on conflict do nothing;
    when 'project' then insert into public.project_details (item_id) values (p_item) on conflict do nothing;
    when 'space' then insert into public.space_details (item_id) values (p_item) on conflict do nothing;
    when 'list' then insert into public.list_details (item_id) values (p_item) on conflict do nothing;
    -- A chat made without a partner is a group chat that starts with its creator.
    when 'chat' then insert into public.chat_details (item_id, kind) values (p_item, 'group') on conflict do nothing;
    when 'tag' then
      perform app.require_free_tag_name(v_item.created_by, v_item.title, p_item);
      insert into public.tag_details (item_id, owner_id, name_key)
      values (p_item, v_item.created_by, app.tag_name_key(v_item.title))
      on conflict (item_id) do update
        set owner_id = coalesce(public.tag_details.owner_id, excluded.owner_id),
            name_key = coalesce(public.tag_details.name_key, excluded.name_key);
    else null;
  end case;
end
$$;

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
  perform app.ensure_type_rows(v_id);
  perform app.log(v_id, p_user, 'item.created');
  perform app.mark_seen(v_id, p_user);
  perform app.touch(p_user);
  return v_id;
end
$$;

-- Back-fill --------------------------------------------------------------------------------------

-- Gives every stored item the rows of its type. Tags of one creator that share
-- a name are told apart first: the oldest keeps the name, each later one gets the first
-- free " (n)" after it, so that no tag is lost.
create or replace function app.backfill_type_rows() returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  d record;
  n integer;
  v_name text;
begin
  for d in
    select x.id, x.created_by, x.title
      from (select i.id, i.created_by, i.title,
                   row_number() over (partition by i.created_by, app.tag_name_key(i.title)
                                      order by i.created_at, i.id) as rn
              from public.items i
             where i.type = 'tag' and i.created_by is not null) x
     where x.rn > 1
     order by x.created_by, x.title, x.id
  loop
    n := 2;
    loop
      v_name := btrim(d.title) || ' (' || n || ')';
      exit when not exists (select 1 from public.items i
                             where i.type = 'tag' and i.created_by = d.created_by
                               and app.tag_name_key(i.title) = app.tag_name_key(v_name));
      n := n + 1;
    end loop;
    update public.items set title = v_name, version = version + 1, updated_at = now() where id = d.id;
  end loop;
  perform app.ensure_type_rows(i.id) from public.items i;
end
$$;

select app.backfill_type_rows();

create unique index tag_details_owner_name on public.tag_details (owner_id, name_key);

revoke all on function app.tag_name_key(text), app.require_free_tag_name(uuid, text, uuid),
  app.sync_tag_name(), app.ensure_type_rows(uuid), app.backfill_type_rows(),
  app.new_item(uuid, text, text, text) from public;
