-- Section reads walk the caller's grants of each type and take each
-- grant's item and kept facts by primary key, instead of sorting and
-- grouping the grants with the facts.
--
-- A user's grants of one type come from one index led by the user, so no
-- other index can serve that range: with two (one led by the type, one by
-- the user alone), stale statistics made the planner walk every grant of
-- the user once per type. The facts are now only read by key.
drop index public.item_access_type_user;
drop index public.item_access_user;
create index item_access_user_type on public.item_access (user_id, item_type, item_id)
  where renounced_at is null;
drop index app.tree_facts_type_user;

-- Grants are probed by primary key alone everywhere, with their state tested
-- outside the probe, so a stale estimate cannot turn a probe into a walk of
-- the user's grants.
create or replace function app.tree_rows(
  p_user uuid, p_types text[], p_nest text[], p_host uuid, p_show_all boolean)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language plpgsql stable security definer
set search_path = ''
set jit = off
-- Each row's lookups are keyed by that row: a cache of them never hits.
set enable_memoize = off
as $$
#variable_conflict use_column
begin
  if p_host is null then
    return query
    -- The user's grants of each of the section's types (one range of the
    -- (user_id, item_type) index per type), then each grant's item and its
    -- kept facts by primary key: every step is driven by the row before it,
    -- so no plan rests on estimates of how many rows there are. A grant
    -- without facts is an orphan.
    select v.id, v.title, v.type, v.created_at, a.level, f.linked is null, f.parents, null::text, null::text
      from (select distinct unnest(p_types)) t (type)
      cross join lateral (
        select a.item_id, a.level
          from public.item_access a
         where a.item_type = t.type and a.user_id = p_user and a.renounced_at is null
        offset 0) a
      cross join lateral (
        select i.id, i.title, i.type, i.created_at
          from public.items i
         where i.id = a.item_id and i.type = t.type and i.trashed_at is null
           and (p_show_all or not exists (
                 select from public.hidden_items h where h.user_id = p_user and h.item_id = i.id))
        offset 0) v
      left join lateral (
        select f.parents, true as linked from app.tree_facts f
         where f.item_id = a.item_id and f.user_id = p_user
        offset 0) f on true
     order by v.created_at desc, v.id;
    return;
  end if;

  return query
  with recursive host_links as (
    -- dir is seen from the row (item_id).
    select r.from_id as item_id, r.kind, 'out'::text as dir
      from public.relations r where r.to_id = p_host
    union all
    select r.to_id, r.kind, 'in'::text
      from public.relations r where r.from_id = p_host
  ),
  open_containers (id) as (
    -- Containers linked to the host, but not those the host sits in (their
    -- contents are the host's siblings); then the containers inside them.
    select l.item_id
      from host_links l
     where not (l.kind = 'belongs_to' and l.dir = 'in')
       and exists (
         select from public.items i
          where i.id = l.item_id and i.type = any (p_nest) and i.type = any (p_types)
            and i.trashed_at is null
            and i.id is distinct from p_host
            and exists (select from (select a.renounced_at from public.item_access a
                                      where a.item_id = i.id and a.user_id = p_user offset 0) a
                         where a.renounced_at is null)
            and (p_show_all or not exists (
                  select from public.hidden_items h where h.user_id = p_user and h.item_id = i.id))
         offset 0)
    union
    select r.from_id
      from open_containers c
      cross join lateral (
        select r.from_id from public.relations r
         where r.to_id = c.id and r.kind = 'belongs_to'
           and exists (
             select from public.items i
              where i.id = r.from_id and i.type = any (p_nest) and i.type = any (p_types)
                and i.trashed_at is null
                and i.id is distinct from p_host
                and exists (select from (select a.renounced_at from public.item_access a
                                          where a.item_id = i.id and a.user_id = p_user offset 0) a
                             where a.renounced_at is null)
                and (p_show_all or not exists (
                      select from public.hidden_items h where h.user_id = p_user and h.item_id = i.id))
             offset 0)
        offset 0) r
  ),
  -- What is linked to the host, the open containers and what they hold
  -- (checked for type and visibility below).
  host_picks (id) as (
    select l.item_id from host_links l
    union
    select c.id from open_containers c
    union
    select r.from_id
      from open_containers c
      cross join lateral (
        select r.from_id from public.relations r where r.to_id = c.id and r.kind = 'belongs_to' offset 0) r
  ),
  result_rows as (
    select v.*, l.kind, l.dir
      from host_picks p
      cross join lateral (
        select i.id, i.title, i.type, i.created_at, a.level
          from public.items i
          cross join lateral (
            select a.level, a.renounced_at from public.item_access a
             where a.item_id = i.id and a.user_id = p_user offset 0) a
         where i.id = p.id and i.trashed_at is null and i.type = any (p_types)
           and a.renounced_at is null
           and i.id is distinct from p_host
           and (p_show_all or not exists (
                 select from public.hidden_items h where h.user_id = p_user and h.item_id = i.id))
        offset 0) v
      left join lateral (
        -- Embedding is the weakest tie: any other kind is shown first; of one
        -- kind both ways, the row's link to the host wins.
        select l.kind, l.dir
          from (select r.kind, 'out'::text as dir from public.relations r
                 where r.from_id = v.id and r.to_id = p_host
                union all
                select r.kind, 'in'::text from public.relations r
                 where r.from_id = p_host and r.to_id = v.id) l
         order by l.kind = 'embedded_in', l.kind, l.dir desc
         limit 1) l on true
  )
  select x.id, x.title, x.type, x.created_at, x.level, f.linked is null, f.parents, x.kind, x.dir
    from result_rows x
    left join lateral (
      select f.parents, true as linked from app.tree_facts f
       where f.item_id = x.id and f.user_id = p_user
      offset 0) f on true
   order by x.created_at desc, x.id;
end
$$;
