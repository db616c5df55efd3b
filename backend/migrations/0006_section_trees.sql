-- Section trees: the flat rows from which the client builds the folder trees
-- of each section, and the same rows for one host item (what is linked to it,
-- and the contents of the linked containers).

-- Whether the user can see the item at all (an active grant on a live item).
create or replace function app.can_see(p_item uuid, p_user uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (
    select 1 from public.item_access a join public.items i on i.id = a.item_id
     where a.item_id = p_item and a.user_id = p_user
       and a.renounced_at is null and i.trashed_at is null)
$$;

create or replace function app.is_hidden(p_item uuid, p_user uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (select 1 from public.hidden_items h where h.user_id = p_user and h.item_id = p_item)
$$;

-- Rows of the given types that the user can see, trashed items never and
-- hidden ones only with p_show_all.
--
-- Without a host: all of them. With a host: the ones linked to the host by a
-- relation of any kind (rel_kind/rel_dir: one relation per row, seen from the
-- host: "in" when it points from the row into the host, "out" when it points
-- from the host to the row), plus everything inside the linked containers of
-- the p_nest types, at any depth. Containers that the host itself is in are
-- not opened: their contents are the host's siblings, not its own.
--
-- is_orphan and parents only count links whose other end the user can see,
-- so that nothing is told about items of others.
create or replace function app.tree_rows(
  p_user uuid, p_types text[], p_nest text[], p_host uuid, p_show_all boolean)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  with recursive vis as (
    select i.id, i.title, i.type, i.created_at, a.level
      from public.item_access a
      join public.items i on i.id = a.item_id
     where a.user_id = p_user and a.renounced_at is null and i.trashed_at is null
       and i.type = any (p_types)
       and i.id is distinct from p_host
       and (p_show_all or not exists (
             select 1 from public.hidden_items h where h.user_id = p_user and h.item_id = i.id))
  ),
  host_links as (
    select r.from_id as item_id, r.kind, 'in'::text as dir
      from public.relations r where r.to_id = p_host
    union all
    select r.to_id, r.kind, 'out'::text
      from public.relations r where r.from_id = p_host
  ),
  linked as (
    -- Embedding is the weakest tie: any other kind is shown first.
    select distinct on (l.item_id) l.item_id, l.kind, l.dir
      from host_links l join vis v on v.id = l.item_id
     order by l.item_id, l.kind = 'embedded_in', l.kind, l.dir
  ),
  open_containers (id) as (
    select v.id from vis v
     where v.type = any (p_nest)
       and exists (select 1 from host_links l
                    where l.item_id = v.id and not (l.kind = 'belongs_to' and l.dir = 'out'))
    union
    select v.id
      from open_containers c
      join public.relations r on r.to_id = c.id and r.kind = 'belongs_to'
      join vis v on v.id = r.from_id
     where v.type = any (p_nest)
  ),
  picked as (
    select v.id from vis v where p_host is null
    union
    select l.item_id from linked l
    union
    select c.id from open_containers c
    union
    select v.id
      from open_containers c
      join public.relations r on r.to_id = c.id and r.kind = 'belongs_to'
      join vis v on v.id = r.from_id
  )
  select v.id, v.title, v.type, v.created_at, v.level,
         not exists (
           select 1 from public.relations r
             join public.item_access oa on oa.item_id = r.to_id and oa.user_id = p_user and oa.renounced_at is null
             join public.items o on o.id = r.to_id and o.trashed_at is null
            where r.from_id = v.id)
         and not exists (
           select 1 from public.relations r
             join public.item_access oa on oa.item_id = r.from_id and oa.user_id = p_user and oa.renounced_at is null
             join public.items o on o.id = r.from_id and o.trashed_at is null
            where r.to_id = v.id),
         (select jsonb_agg(jsonb_build_object('id', c.id, 'type', c.type) order by c.created_at, c.id)
            from public.relations r
            join public.items c on c.id = r.to_id and c.trashed_at is null
            join public.item_access ca on ca.item_id = c.id and ca.user_id = p_user and ca.renounced_at is null
           where r.from_id = v.id and r.kind = 'belongs_to'),
         l.kind, l.dir
    from picked p
    join vis v on v.id = p.id
    left join linked l on l.item_id = v.id
   order by v.created_at desc, v.id
$$;

-- Section reads --------------------------------------------------------------------------

-- Every read needs an approved account; in host mode the host must be visible
-- (an unknown or foreign host is reported as missing).
create or replace function app.tree_caller(p_host uuid) returns uuid
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if p_host is not null then
    perform app.require_level(p_host, v_uid, 'reader');
  end if;
  return v_uid;
end
$$;

create or replace function public.list_my_notes(p_host uuid default null, p_show_all boolean default false)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['note', 'note_folder'],
                              array['note_folder'], p_host, coalesce(p_show_all, false))
$$;

create or replace function public.list_my_lists(p_host uuid default null, p_show_all boolean default false)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['list', 'list_folder'],
                              array['list_folder'], p_host, coalesce(p_show_all, false))
$$;

create or replace function public.list_my_files(p_host uuid default null, p_show_all boolean default false)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['file', 'folder'],
                              array['folder'], p_host, coalesce(p_show_all, false))
$$;

create or replace function public.list_my_mail_tree(p_host uuid default null, p_show_all boolean default false)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['mail', 'mail_folder'],
                              array['mail_folder'], p_host, coalesce(p_show_all, false))
$$;

create or replace function public.list_my_contacts_tree(p_host uuid default null, p_show_all boolean default false)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['contact', 'contact_folder'],
                              array['contact_folder'], p_host, coalesce(p_show_all, false))
$$;

create or replace function public.list_my_chats_tree(p_host uuid default null, p_show_all boolean default false)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['chat', 'chat_folder'],
                              array['chat_folder'], p_host, coalesce(p_show_all, false))
$$;

-- Places also carry what the map needs.
create or replace function public.list_my_places_tree(p_host uuid default null, p_show_all boolean default false)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text,
               lat double precision, lng double precision, category text)
language sql stable security definer
set search_path = ''
as $$
  select t.id, t.title, t.item_type, t.created_at, t.my_level, t.is_orphan, t.parents,
         t.rel_kind, t.rel_dir, d.lat, d.lng, d.category
    from app.tree_rows(app.tree_caller(p_host), array['place', 'place_folder'],
                       array['place_folder'], p_host, coalesce(p_show_all, false)) t
    left join public.place_details d on d.item_id = t.id
$$;

-- Projects, spaces and tasks nest in items of their own type; events do not nest.
create or replace function public.list_my_projects(p_show_all boolean default false, p_host uuid default null)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['project'],
                              array['project'], p_host, coalesce(p_show_all, false))
$$;

create or replace function public.list_my_spaces(p_show_all boolean default false, p_host uuid default null)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['space'],
                              array['space'], p_host, coalesce(p_show_all, false))
$$;

create or replace function public.list_my_tasks(p_show_all boolean default false, p_host uuid default null)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['task'],
                              array['task'], p_host, coalesce(p_show_all, false))
$$;

create or replace function public.list_my_events(p_show_all boolean default false, p_host uuid default null)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select * from app.tree_rows(app.tree_caller(p_host), array['event'],
                              array[]::text[], p_host, coalesce(p_show_all, false))
$$;

-- Tags the user can see (hidden ones left out); a tag's name is its title.
create or replace function public.list_tags()
returns table (id uuid, name text, color text, created_at timestamptz, title text, item_type text,
               my_level text, is_orphan boolean, parents jsonb)
language sql stable security definer
set search_path = ''
as $$
  select t.id, t.title, d.color, t.created_at, t.title, t.item_type, t.my_level, t.is_orphan, t.parents
    from app.tree_rows(app.tree_caller(null), array['tag'], array[]::text[], null, false) t
    left join public.tag_details d on d.item_id = t.id
$$;

-- Who may call what ---------------------------------------------------------------------------

revoke all on function app.can_see(uuid, uuid), app.is_hidden(uuid, uuid),
  app.tree_rows(uuid, text[], text[], uuid, boolean), app.tree_caller(uuid) from public;

revoke all on function public.list_my_notes(uuid, boolean), public.list_my_lists(uuid, boolean),
  public.list_my_files(uuid, boolean), public.list_my_mail_tree(uuid, boolean),
  public.list_my_contacts_tree(uuid, boolean), public.list_my_chats_tree(uuid, boolean),
  public.list_my_places_tree(uuid, boolean), public.list_my_projects(boolean, uuid),
  public.list_my_spaces(boolean, uuid), public.list_my_tasks(boolean, uuid),
  public.list_my_events(boolean, uuid), public.list_tags() from public, anon;
grant execute on function public.list_my_notes(uuid, boolean), public.list_my_lists(uuid, boolean),
  public.list_my_files(uuid, boolean), public.list_my_mail_tree(uuid, boolean),
  public.list_my_contacts_tree(uuid, boolean), public.list_my_chats_tree(uuid, boolean),
  public.list_my_places_tree(uuid, boolean), public.list_my_projects(boolean, uuid),
  public.list_my_spaces(boolean, uuid), public.list_my_tasks(boolean, uuid),
  public.list_my_events(boolean, uuid), public.list_tags() to authenticated, service_role;
