-- Large sections: the section reads and the polled sets did per-row work
-- (a sub-query for each row's parents, a helper call for each hidden check),
-- and the planner's JIT compilation alone took seconds on big answers. They
-- now join once over the user's visible items and run without JIT.

create or replace function app.tree_rows(
  p_user uuid, p_types text[], p_nest text[], p_host uuid, p_show_all boolean)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
set jit = off
as $$
  with recursive mine as (
    -- Everything the user can see, of any type: the other ends of links.
    select a.item_id as id, a.level
      from public.item_access a
      join public.items i on i.id = a.item_id
     where a.user_id = p_user and a.renounced_at is null and i.trashed_at is null
  ),
  vis as (
    select i.id, i.title, i.type, i.created_at, m.level
      from mine m
      join public.items i on i.id = m.id
     where i.type = any (p_types)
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
  ),
  result_rows as (
    select v.* from picked p join vis v on v.id = p.id
  ),
  parent_lists as (
    select r.from_id as id,
           jsonb_agg(jsonb_build_object('id', c.id, 'type', c.type) order by c.created_at, c.id) as parents
      from result_rows x
      join public.relations r on r.from_id = x.id and r.kind = 'belongs_to'
      join mine m on m.id = r.to_id
      join public.items c on c.id = r.to_id
     group by r.from_id
  ),
  with_links as (
    select r.from_id as id from result_rows x
      join public.relations r on r.from_id = x.id join mine m on m.id = r.to_id
    union
    select r.to_id from result_rows x
      join public.relations r on r.to_id = x.id join mine m on m.id = r.from_id
  )
  select x.id, x.title, x.type, x.created_at, x.level, w.id is null, p.parents, l.kind, l.dir
    from result_rows x
    left join with_links w on w.id = x.id
    left join parent_lists p on p.id = x.id
    left join linked l on l.item_id = x.id
   order by x.created_at desc, x.id
$$;

create or replace function public.changed_items()
returns table (id uuid, item_type text)
language plpgsql stable security definer
set search_path = ''
set jit = off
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
     and not exists (select 1 from public.hidden_items h where h.user_id = v_uid and h.item_id = i.id)
   order by i.updated_at desc;
end
$$;

create or replace function public.commented_items()
returns table (id uuid, item_type text)
language plpgsql stable security definer
set search_path = ''
set jit = off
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
     and not exists (select 1 from public.hidden_items h where h.user_id = v_uid and h.item_id = i.id)
   order by i.id;
end
$$;

create or replace function public.section_counts_for_host(p_host uuid)
returns table (type text, cnt bigint)
language plpgsql stable security definer
set search_path = ''
set jit = off
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_host, v_uid, 'reader');
  return query
  select i.type, count(*)::bigint
    from (select r.from_id as item_id from public.relations r where r.to_id = p_host
          union
          select r.to_id from public.relations r where r.from_id = p_host) l
    join public.item_access a on a.item_id = l.item_id and a.user_id = v_uid and a.renounced_at is null
    join public.items i on i.id = l.item_id and i.trashed_at is null
   where not exists (select 1 from public.hidden_items h where h.user_id = v_uid and h.item_id = i.id)
   group by i.type
   order by i.type;
end
$$;

-- The other section reads go through app.tree_rows; these two wrappers do
-- their own joins.
alter function public.list_my_places_tree(uuid, boolean) set jit = off;
alter function public.list_tags() set jit = off;
