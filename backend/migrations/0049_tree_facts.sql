-- Kept facts of the section reads: for each grant, the containers the user
-- can see and whether any link of the item leads to something the user can
-- see. Worked out on every read they cost several index probes per row, which
-- at tens of thousands of items took a big section read far past its budget.
-- The writes that can change them (links, grants, trash) bring them up to
-- date; the reads only look them up.

-- One row per grant that is not an orphan for its user: a grant without a
-- row here is an orphan with no parents.
create table app.tree_facts (
  item_id uuid not null,
  user_id uuid not null,
  -- The grant's, so that a section read takes a user's facts of one type in
  -- one range instead of a probe per row.
  item_type text not null,
  -- [{id, type}] of the containers the user can see, oldest first; null when
  -- the item is linked but sits in none of them.
  parents jsonb,
  primary key (item_id, user_id),
  foreign key (item_id, user_id) references public.item_access (item_id, user_id) on delete cascade
);
alter table app.tree_facts enable row level security;
revoke all on app.tree_facts from public, anon, authenticated;
-- The type leads, as in the grants' own index, so that no probe by
-- (item_id, user_id) can take it for a walk through all of a user's facts.
create index tree_facts_type_user on app.tree_facts (item_type, user_id, item_id);

-- The facts of the given (item, user) pairs as they stand, written back.
-- Pairs without a grant are skipped (the grant's removal took its row).
-- Planned afresh on every call: a plan kept from a write made while the
-- tables were nearly empty (a new database, the start of a bulk load) would
-- scan them whole for each pair once they have grown.
create or replace function app.refresh_tree_facts(p_items uuid[], p_users uuid[]) returns void
language plpgsql volatile security definer
set search_path = ''
set plan_cache_mode = force_custom_plan
set jit = off
as $$
begin
  with pairs as (
    select distinct p.item_id, p.user_id
      from unnest(p_items, p_users) p (item_id, user_id)
     where p.item_id is not null and p.user_id is not null
  ),
  -- Every lookup keyed by the pair, so one pair costs a few index probes
  -- whatever the planner believes of the tables' sizes. A grant is probed by
  -- its primary key alone and its state tested outside the probe: a probe
  -- that named the state could take a partial index led by another column
  -- and walk all of it.
  facts as (
    select p.item_id, p.user_id, g.item_type, f.parents,
           f.parents is not null
           or exists (
             select from public.relations r
              cross join lateral (
                select a.renounced_at, a.item_trashed from public.item_access a
                 where a.item_id = r.to_id and a.user_id = p.user_id
                offset 0) a
              where r.from_id = p.item_id and a.renounced_at is null and not a.item_trashed)
           or exists (
             select from public.relations r
              cross join lateral (
                select a.renounced_at, a.item_trashed from public.item_access a
                 where a.item_id = r.from_id and a.user_id = p.user_id
                offset 0) a
              where r.to_id = p.item_id and a.renounced_at is null and not a.item_trashed) as linked
      from pairs p
      cross join lateral (
        select g.item_type from public.item_access g
         where g.item_id = p.item_id and g.user_id = p.user_id
        offset 0) g
      cross join lateral (
        select jsonb_agg(jsonb_build_object('id', c.id, 'type', c.type) order by c.created_at, c.id) as parents
          -- The kind is tested outside the probe too: named inside, it let
          -- stale estimates walk the whole (to_id, kind) index for it.
          from (select r.to_id, r.kind from public.relations r where r.from_id = p.item_id offset 0) r
          cross join lateral (
            select a.renounced_at from public.item_access a
             where a.item_id = r.to_id and a.user_id = p.user_id
            offset 0) a
          cross join lateral (
            select c.id, c.type, c.created_at, c.trashed_at from public.items c
             where c.id = r.to_id
            offset 0) c
         where r.kind = 'belongs_to' and a.renounced_at is null and c.trashed_at is null) f
  ),
  -- Joined to the table, not to the pairs: two work tables joined to each
  -- other could be planned as a loop over both. A grant that is gone took
  -- its row with it.
  gone as (
    delete from app.tree_facts t
     using facts f
     where not f.linked and t.item_id = f.item_id and t.user_id = f.user_id
  )
  insert into app.tree_facts as t (item_id, user_id, item_type, parents)
  select f.item_id, f.user_id, f.item_type, f.parents from facts f where f.linked
  on conflict (item_id, user_id) do update set parents = excluded.parents
   where t.parents is distinct from excluded.parents;
end
$$;

-- Two writers whose changes meet in one item's facts must not each work
-- them out without seeing the other's change: the facts of an item are
-- worked out only under a transaction lock on it, taken after the change and
-- before the (fresh) read of what the facts rest on. Items share 256 locks,
-- taken in order, so a bulk write holds a bounded number of them.
create or replace function app.lock_tree_items(p_ids uuid[]) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
  perform pg_advisory_xact_lock(7349, b)
     from (select distinct abs(hashtext(id::text)) % 256 as b
             from unnest(p_ids) id where id is not null order by 1) s;
end
$$;

-- A link made, removed or changed: the facts of every grant of both ends.
create or replace function app.tree_facts_after_links() returns trigger
language plpgsql security definer
set search_path = ''
set plan_cache_mode = force_custom_plan
as $$
declare
  v_ids uuid[];
begin
  if tg_op = 'INSERT' then
    select array_agg(distinct x) into v_ids
      from (select from_id from new_links union all select to_id from new_links) s (x);
  elsif tg_op = 'DELETE' then
    select array_agg(distinct x) into v_ids
      from (select from_id from old_links union all select to_id from old_links) s (x);
  else
    select array_agg(distinct x) into v_ids
      from (select from_id from new_links union all select to_id from new_links
            union all select from_id from old_links union all select to_id from old_links) s (x);
  end if;
  if v_ids is null then
    return null;
  end if;
  perform app.lock_tree_items(v_ids);
  -- A join, not "= any": the array can hold thousands of ids.
  perform app.refresh_tree_facts(array_agg(a.item_id), array_agg(a.user_id))
     from unnest(v_ids) x (id)
     join public.item_access a on a.item_id = x.id;
  return null;
end
$$;

create trigger relations_tree_facts_insert
  after insert on public.relations referencing new table as new_links
  for each statement execute function app.tree_facts_after_links();
create trigger relations_tree_facts_delete
  after delete on public.relations referencing old table as old_links
  for each statement execute function app.tree_facts_after_links();
create trigger relations_tree_facts_update
  after update on public.relations referencing old table as old_links new table as new_links
  for each statement execute function app.tree_facts_after_links();

-- A grant made, removed, renounced or reclaimed, or its item trashed or
-- restored: the grant's own facts and those of the same user's grants of
-- every item linked to it, whose links to it now count or no longer do.
create or replace function app.tree_facts_after_grants() returns trigger
language plpgsql security definer
set search_path = ''
set plan_cache_mode = force_custom_plan
as $$
declare
  v_items uuid[];
  v_users uuid[];
  v_next uuid[];
  v_next_users uuid[];
begin
  if tg_op = 'INSERT' then
    select array_agg(item_id), array_agg(user_id) into v_items, v_users from new_grants;
  elsif tg_op = 'DELETE' then
    select array_agg(item_id), array_agg(user_id) into v_items, v_users from old_grants;
  else
    select array_agg(n.item_id), array_agg(n.user_id) into v_items, v_users
      from new_grants n
      join old_grants o on o.item_id = n.item_id and o.user_id = n.user_id
     where o.renounced_at is distinct from n.renounced_at or o.item_trashed <> n.item_trashed;
  end if;
  if v_items is null then
    return null;
  end if;
  perform app.lock_tree_items(v_items);
  -- Read under the lock, so that a link being made to one of these items
  -- has either landed or will see this change; each linked item with the
  -- user whose grant changed.
  select array_agg(n.id), array_agg(c.user_id) into v_next, v_next_users
    from unnest(v_items, v_users) c (item_id, user_id)
    cross join lateral (select r.to_id from public.relations r where r.from_id = c.item_id
                        union
                        select r.from_id from public.relations r where r.to_id = c.item_id) n (id);
  -- Their grants are read after their locks are held, so a grant of one
  -- being made meanwhile is seen.
  perform app.lock_tree_items(v_next);
  perform app.refresh_tree_facts(v_items || array_agg(a.item_id), v_users || array_agg(a.user_id))
     from unnest(v_next, v_next_users) n (id, user_id)
     cross join lateral (select a.item_id, a.user_id from public.item_access a
                          where a.item_id = n.id and a.user_id = n.user_id offset 0) a;
  return null;
end
$$;

create trigger item_access_tree_facts_insert
  after insert on public.item_access referencing new table as new_grants
  for each statement execute function app.tree_facts_after_grants();
create trigger item_access_tree_facts_delete
  after delete on public.item_access referencing old table as old_grants
  for each statement execute function app.tree_facts_after_grants();
create trigger item_access_tree_facts_update
  after update on public.item_access referencing old table as old_grants new table as new_grants
  for each statement execute function app.tree_facts_after_grants();

revoke all on function app.refresh_tree_facts(uuid[], uuid[]), app.lock_tree_items(uuid[]),
  app.tree_facts_after_links(), app.tree_facts_after_grants() from public, anon, authenticated;

select app.refresh_tree_facts(array_agg(item_id), array_agg(user_id)) from public.item_access;

-- The section reads take the kept facts.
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
    -- The user's grants of each of the section's types (one equality probe
    -- of the (item_type, user_id) index per type) and the user's facts of
    -- that type (one range), put together by grouping: no join between the
    -- two whose plan could rest on stale estimates of their sizes. Each item
    -- is then looked up by key; the other types' grants are never read.
    select v.id, v.title, v.type, v.created_at, a.level, a.is_orphan, a.parents, null::text, null::text
      from (select distinct unnest(p_types)) t (type)
      cross join lateral (
        select g.item_id, max(g.level) as level, not bool_or(g.linked) as is_orphan,
               (array_agg(g.parents) filter (where g.linked))[1] as parents
          from (select a.item_id, a.level, false as linked, null::jsonb as parents
                  from public.item_access a
                 where a.item_type = t.type and a.user_id = p_user and a.renounced_at is null
                union all
                select f.item_id, null, true, f.parents
                  from app.tree_facts f
                 where f.user_id = p_user and f.item_type = t.type) g
         group by g.item_id
        -- Facts outlive a grant given up; only current grants give rows.
        having count(g.level) > 0
        offset 0) a
      cross join lateral (
        select i.id, i.title, i.type, i.created_at
          from public.items i
         where i.id = a.item_id and i.type = t.type and i.trashed_at is null
           and (p_show_all or not exists (
                 select from public.hidden_items h where h.user_id = p_user and h.item_id = i.id))
        offset 0) v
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
            and exists (select from public.item_access a
                         where a.item_id = i.id and a.user_id = p_user and a.renounced_at is null)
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
                and exists (select from public.item_access a
                             where a.item_id = i.id and a.user_id = p_user and a.renounced_at is null)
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
          join public.item_access a on a.item_id = i.id and a.user_id = p_user and a.renounced_at is null
         where i.id = p.id and i.trashed_at is null and i.type = any (p_types)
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
