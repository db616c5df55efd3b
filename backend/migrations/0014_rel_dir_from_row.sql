-- Section reads in host mode give rel_dir seen from the row, as
-- list_my_relations and the relation reads do: "out" when the row is the
-- from_id end (a note inside the host project, a sub-project), "in" when the
-- row is the to_id end (the project's own container). The rows, their order
-- and the relation chosen per row stay as they were.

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
    -- dir is seen from the row (item_id).
    select r.from_id as item_id, r.kind, 'out'::text as dir
      from public.relations r where r.to_id = p_host
    union all
    select r.to_id, r.kind, 'in'::text
      from public.relations r where r.from_id = p_host
  ),
  linked as (
    -- Embedding is the weakest tie: any other kind is shown first; of one
    -- kind both ways, the row's link to the host wins.
    select distinct on (l.item_id) l.item_id, l.kind, l.dir
      from host_links l join vis v on v.id = l.item_id
     order by l.item_id, l.kind = 'embedded_in', l.kind, l.dir desc
  ),
  open_containers (id) as (
    -- A container the host sits in is not opened: its contents are the
    -- host's siblings.
    select v.id from vis v
     where v.type = any (p_nest)
       and exists (select 1 from host_links l
                    where l.item_id = v.id and not (l.kind = 'belongs_to' and l.dir = 'in'))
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
