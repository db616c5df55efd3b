-- Section reads with fewer lookups per row. A read of a few thousand rows
-- spent most of its time per row: for the orphan flag and the parents it
-- probed both the item (is it in the trash?) and the grant of every linked
-- item it looked at, and scanned the row's outgoing links twice. Now
--   - a grant carries whether its item is in the trash (kept by triggers, as
--     the item's type is), so that seeing a linked item is one probe of its
--     grant;
--   - the parents are read first, and a row with a parent the user can see is
--     no orphan without looking further;
--   - the read is a PL/pgSQL function whose two statements (with and without
--     a host) keep their plans for the session instead of being planned on
--     every call.
-- The access checks on the rows returned and on the parents named are as
-- before (grant and item both); the rows are the same.

alter table public.item_access add column item_trashed boolean not null default false;

-- The item row is read under the lock its foreign key takes anyway: trashing
-- and restoring lock the item for update first, so either they wait for the
-- new grant (and then update it) or it waits for them and reads their result.
-- The flag only ever decides orphan marks; whether a row or a parent is shown
-- is still decided from the item itself.
create or replace function app.grant_item_type() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  select i.type, i.trashed_at is not null into new.item_type, new.item_trashed
    from public.items i where i.id = new.item_id for key share;
  return new;
end
$$;

drop trigger item_access_item_type on public.item_access;
create trigger item_access_item_type
  before insert or update of item_id, item_type, item_trashed on public.item_access
  for each row execute function app.grant_item_type();

create or replace function app.grants_follow_trash() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  update public.item_access set item_trashed = new.trashed_at is not null
   where item_id = new.id and item_trashed is distinct from (new.trashed_at is not null);
  return null;
end
$$;

create trigger items_trash_to_grants
  after update of trashed_at on public.items
  for each row when (old.trashed_at is distinct from new.trashed_at)
  execute function app.grants_follow_trash();

revoke all on function app.grants_follow_trash() from public;

update public.item_access a set item_trashed = true
  from public.items i where i.id = a.item_id and i.trashed_at is not null;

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
    with result_rows as (
      -- The user's grants of each of the section's types, one equality probe
      -- of the (item_type, user_id) index per type, each item then looked up
      -- by key; the other types' grants are never read.
      select v.id, v.title, v.type, v.created_at, a.level
        from (select distinct unnest(p_types)) t (type)
        cross join lateral (
          select a.item_id, a.level from public.item_access a
           where a.item_type = t.type and a.user_id = p_user and a.renounced_at is null
          offset 0) a
        cross join lateral (
          select i.id, i.title, i.type, i.created_at
            from public.items i
           where i.id = a.item_id and i.type = t.type and i.trashed_at is null
             and (p_show_all or not exists (
                   select from public.hidden_items h where h.user_id = p_user and h.item_id = i.id))
          offset 0) v
    )
    select x.id, x.title, x.type, x.created_at, x.level,
           -- Only links whose other end the user can see count, and only
           -- containers the user can see are named.
           p.parents is null
           and not exists (
             select from public.relations r
              where r.from_id = x.id
                and exists (select from public.item_access a
                             where a.item_id = r.to_id and a.user_id = p_user
                               and a.renounced_at is null and not a.item_trashed
                            offset 0)
             offset 0)
           and not exists (
             select from public.relations r
              where r.to_id = x.id
                and exists (select from public.item_access a
                             where a.item_id = r.from_id and a.user_id = p_user
                               and a.renounced_at is null and not a.item_trashed
                            offset 0)
             offset 0),
           p.parents, null::text, null::text
      from result_rows x
      cross join lateral (
        select jsonb_agg(jsonb_build_object('id', c.id, 'type', c.type) order by c.created_at, c.id) as parents
          from public.relations r
          cross join lateral (
            select c.id, c.type, c.created_at
              from public.item_access a
              join public.items c on c.id = a.item_id
             where a.item_id = r.to_id and a.user_id = p_user and a.renounced_at is null
               and c.trashed_at is null
            offset 0) c
         where r.from_id = x.id and r.kind = 'belongs_to') p
     order by x.created_at desc, x.id;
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
  select x.id, x.title, x.type, x.created_at, x.level,
         p.parents is null
         and not exists (
           select from public.relations r
            where r.from_id = x.id
              and exists (select from public.item_access a
                           where a.item_id = r.to_id and a.user_id = p_user
                             and a.renounced_at is null and not a.item_trashed
                          offset 0)
           offset 0)
         and not exists (
           select from public.relations r
            where r.to_id = x.id
              and exists (select from public.item_access a
                           where a.item_id = r.from_id and a.user_id = p_user
                             and a.renounced_at is null and not a.item_trashed
                          offset 0)
           offset 0),
         p.parents, x.kind, x.dir
    from result_rows x
    cross join lateral (
      select jsonb_agg(jsonb_build_object('id', c.id, 'type', c.type) order by c.created_at, c.id) as parents
        from public.relations r
        cross join lateral (
          select c.id, c.type, c.created_at
            from public.item_access a
            join public.items c on c.id = a.item_id
           where a.item_id = r.to_id and a.user_id = p_user and a.renounced_at is null
             and c.trashed_at is null
          offset 0) c
       where r.from_id = x.id and r.kind = 'belongs_to') p
   order by x.created_at desc, x.id;
end
$$;

-- The reads of changed, commented and important items and the badges walked
-- all of a user's grants and looked each item up; which joins they took
-- rested on the statistics (with stale ones, a scan of the hidden marks or of
-- the messages for every grant). Now each starts from the grants of the types
-- it is about, or from what the few items it is after must have, and every
-- further step is a lookup by key.

-- Hidden marks are tested as "not in" the caller's marks: a hashed set built
-- once per call, whatever the planner believes of the marks' count.
create or replace function app.important_items(p_user uuid)
returns table (id uuid, item_type text)
language plpgsql stable security definer
set search_path = ''
set jit = off
set enable_memoize = off
as $$
#variable_conflict use_column
begin
  return query
  select i.id, i.type
    from (values ('task'), ('list')) t (type)
    cross join lateral (
      select a.item_id from public.item_access a
       where a.item_type = t.type and a.user_id = p_user and a.renounced_at is null
      offset 0) a
    cross join lateral (
      -- The entries first: most tasks and lists are not important.
      select from public.task_details d
       where t.type = 'task' and d.item_id = a.item_id
         and d.priority >= 3 and d.status in ('todo', 'in_progress')
      union all
      select from public.list_details l
       where t.type = 'list' and l.item_id = a.item_id
         and exists (
           select from jsonb_array_elements(l.rows) e
            where not coalesce((e ->> 'done')::boolean, false)
              and (case when jsonb_typeof(e -> 'priority') = 'number' then (e ->> 'priority')::numeric >= 3
                        else coalesce((e ->> 'important')::boolean, false) end))
      offset 0) d
    cross join lateral (
      select i.id, i.type from public.items i
       where i.id = a.item_id and i.type = t.type and i.trashed_at is null
         and i.id not in (select h.item_id from public.hidden_items h where h.user_id = p_user)
      offset 0) i;
end
$$;

-- Items with messages of others since the caller last saw them. Where the
-- messages are few they lead (each one's item looked up by key); otherwise
-- the caller's grants do, each asking the messages index first.
create or replace function public.commented_items()
returns table (id uuid, item_type text)
language plpgsql stable security definer
set search_path = ''
set jit = off
set enable_memoize = off
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  if (select count(*) from (select from public.messages limit 5001) m) <= 5000 then
    return query
    select i.id, i.type
      from (select distinct m.anchor_id from public.messages m
             where m.deleted_at is null and m.author_id is distinct from v_uid) m
      cross join lateral (
        select a.item_id, a.granted_at from public.item_access a
         where a.item_id = m.anchor_id and a.user_id = v_uid and a.renounced_at is null
        offset 0) a
      cross join lateral (
        select i.id, i.type
          from public.items i
          left join public.item_seen s on s.user_id = v_uid and s.item_id = i.id
         where i.id = a.item_id and i.trashed_at is null and i.type <> 'chat'
           and exists (
             select from public.messages m
              where m.anchor_id = i.id and m.deleted_at is null
                and m.author_id is distinct from v_uid
                and m.created_at > coalesce(s.seen_at, a.granted_at))
           and i.id not in (select h.item_id from public.hidden_items h where h.user_id = v_uid)
        offset 0) i
     order by i.id;
    return;
  end if;

  return query
  select i.id, i.type
    from public.item_access a
    cross join lateral (
      select from public.messages m
       where m.anchor_id = a.item_id and m.deleted_at is null and m.author_id is distinct from v_uid
       limit 1) anyone
    cross join lateral (
      select i.id, i.type
        from public.items i
        left join public.item_seen s on s.user_id = v_uid and s.item_id = i.id
       where i.id = a.item_id and i.trashed_at is null and i.type <> 'chat'
         and exists (
           select from public.messages m
            where m.anchor_id = i.id and m.deleted_at is null
              and m.author_id is distinct from v_uid
              and m.created_at > coalesce(s.seen_at, a.granted_at))
         and i.id not in (select h.item_id from public.hidden_items h where h.user_id = v_uid)
      offset 0) i
   where a.user_id = v_uid and a.renounced_at is null and a.item_type <> 'chat'
   order by i.id;
end
$$;

create or replace function public.nav_badges()
returns table (key text, cnt bigint)
language plpgsql stable security definer
set search_path = ''
set jit = off
set enable_memoize = off
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  with offers as (
    select app.section_of(i.type) as k, count(*) as n
      from public.access_offers o join public.items i on i.id = o.item_id
     where o.user_id = v_uid and not o.hidden and i.trashed_at is null
     group by 1
  ),
  assignments as (
    select 'task'::text as k, count(*) as n
      from public.task_assignments t join public.items i on i.id = t.task_id
     where t.user_id = v_uid and t.state = 'assigned' and i.trashed_at is null
  ),
  unread as (
    -- The caller's chats, each counted from the messages index; the chat
    -- itself is checked only when something is unread.
    select 'chat_unread'::text as k, coalesce(sum(m.n), 0) as n
      from (select a.item_id from public.item_access a
             where a.item_type = 'chat' and a.user_id = v_uid and a.renounced_at is null
            offset 0) a
      cross join lateral (
        select count(*) as n from public.messages m
         where m.anchor_id = a.item_id and m.deleted_at is null
           and m.author_id is distinct from v_uid
           and m.created_at > coalesce((select r.last_read_at from public.chat_reads r
                                         where r.chat_id = a.item_id and r.user_id = v_uid), '-infinity')
        offset 0) m
      cross join lateral (
        select from public.items i join public.chat_details c on c.item_id = i.id
         where i.id = a.item_id and i.trashed_at is null
        offset 0) c
     where m.n > 0
  ),
  important as (
    select 'important:' || app.section_of(x.item_type) as k, count(*) as n
      from app.important_items(v_uid) x
     group by 1
  )
  select a.k, sum(a.n)::bigint
    from (select * from offers union all select * from assignments
          union all select * from unread union all select * from important) a
   group by a.k
  having sum(a.n) > 0;
end
$$;
