-- Project and space icons: an editor picks one of a fixed set of names, or
-- none for the type's own icon. Only known names are stored, so every client
-- can draw what it reads; the section reads carry the icon with each row.

create or replace function app.is_container_icon(p_icon text) returns boolean
language sql immutable
set search_path = ''
as $$
  select p_icon is null or p_icon in (
    'rocket', 'home', 'work', 'school', 'science', 'build', 'code', 'palette',
    'music', 'sports', 'travel', 'garden', 'pets', 'family', 'groups', 'savings')
$$;

-- Anything stored before the set existed and not in it is dropped back to the type's icon.
update public.project_details set icon = null where not app.is_container_icon(icon);
update public.space_details set icon = null where not app.is_container_icon(icon);
alter table public.project_details
  add constraint project_details_icon_check check (app.is_container_icon(icon));
alter table public.space_details
  add constraint space_details_icon_check check (app.is_container_icon(icon));

-- A space's page reads its icon like a project's page reads its dates.
create policy space_details_read on public.space_details for select to authenticated
  using (app.my_level(item_id) is not null);

-- Null goes back to the type's own icon. Like the dates, not a versioned change.
create or replace function public.set_item_icon(p_item uuid, p_icon text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_type text;
begin
  perform app.require_level(p_item, v_uid, 'editor');
  select i.type into v_type from public.items i where i.id = p_item;
  if v_type not in ('project', 'space') then
    raise exception 'INVALID_TYPE: only a project or a space has an icon' using errcode = '22023';
  end if;
  if not app.is_container_icon(p_icon) then
    raise exception 'INVALID_ARGUMENT: there is no icon named "%"', left(p_icon, 40) using errcode = '22023';
  end if;
  if v_type = 'project' then
    insert into public.project_details (item_id, icon) values (p_item, p_icon)
    on conflict (item_id) do update set icon = excluded.icon;
  else
    insert into public.space_details (item_id, icon) values (p_item, p_icon)
    on conflict (item_id) do update set icon = excluded.icon;
  end if;
  update public.items set updated_at = now(), updated_by = v_uid where id = p_item;
  perform app.log(p_item, v_uid, 'item.updated', jsonb_build_object('icon', p_icon));
  perform app.touch(v_uid);
end
$$;

-- The section reads gain the icon column, so they are made anew.
drop function public.list_my_projects(boolean, uuid);
drop function public.list_my_spaces(boolean, uuid);

create function public.list_my_projects(p_show_all boolean default false, p_host uuid default null)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text, icon text)
language sql stable security definer
set search_path = ''
as $$
  select t.id, t.title, t.item_type, t.created_at, t.my_level, t.is_orphan, t.parents,
         t.rel_kind, t.rel_dir, d.icon
    from app.tree_rows(app.tree_caller(p_host), array['project'],
                       array['project'], p_host, coalesce(p_show_all, false)) t
    left join public.project_details d on d.item_id = t.id
$$;

create function public.list_my_spaces(p_show_all boolean default false, p_host uuid default null)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text, icon text)
language sql stable security definer
set search_path = ''
as $$
  select t.id, t.title, t.item_type, t.created_at, t.my_level, t.is_orphan, t.parents,
         t.rel_kind, t.rel_dir, d.icon
    from app.tree_rows(app.tree_caller(p_host), array['space'],
                       array['space'], p_host, coalesce(p_show_all, false)) t
    left join public.space_details d on d.item_id = t.id
$$;

revoke all on function public.set_item_icon(uuid, text), public.list_my_projects(boolean, uuid),
  public.list_my_spaces(boolean, uuid) from public, anon;
grant execute on function public.set_item_icon(uuid, text), public.list_my_projects(boolean, uuid),
  public.list_my_spaces(boolean, uuid) to authenticated, service_role;
