-- Section reads that do not visit every grant of the user. Without a host
-- a read took each of the user's grants and looked its item up to learn the
-- type, so every section paid for all the user's items (at 20,000 grants a
-- section of 400 rows took 40 ms and more). A grant now carries its item's
-- type, set from the item whenever the grant is written; an item's type never
-- changes (now enforced), so the copy cannot go stale. The read starts from
-- an index of live grants by type and user. The rows are the same.

alter table public.item_access add column item_type text;

create or replace function app.grant_item_type() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  select i.type into new.item_type from public.items i where i.id = new.item_id;
  return new;
end
$$;

create trigger item_access_item_type
  before insert or update of item_id, item_type on public.item_access
  for each row execute function app.grant_item_type();

create or replace function app.keep_item_type() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if new.type is distinct from old.type then
    raise exception 'ITEM_TYPE_FIXED: an item keeps the type it was made with' using errcode = '55000';
  end if;
  return new;
end
$$;

create trigger items_type_fixed
  before update of type on public.items
  for each row execute function app.keep_item_type();

revoke all on function app.grant_item_type(), app.keep_item_type() from public;

update public.item_access a set item_type = i.type from public.items i where i.id = a.item_id;
alter table public.item_access alter column item_type set not null;

-- The type leads, so that no probe of one grant by (item_id, user_id) can
-- take this index: with statistics from before a user's items were made,
-- the planner saw any index led by the user as good as the primary key for
-- those probes and walked all the user's grants in each.
create index item_access_type_user on public.item_access (item_type, user_id, item_id)
  where renounced_at is null;

create or replace function app.tree_rows(
  p_user uuid, p_types text[], p_nest text[], p_host uuid, p_show_all boolean)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
set jit = off
as $$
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
  -- In host mode: what is linked to the host, the open containers and what
  -- they hold (checked for type and visibility below).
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
    -- Without a host: the user's grants of each of the section's types, one
    -- equality probe of the (item_type, user_id) index per type, each item
    -- then looked up by key; the other types' grants are never read.
    select v.*, null::text as rel_kind, null::text as rel_dir
      from (select distinct unnest(p_types)) t (type)
      cross join lateral (
        select a.item_id, a.level from public.item_access a
         where a.item_type = t.type and a.user_id = p_user and a.renounced_at is null
        offset 0) a
      cross join lateral (
        select i.id, i.title, i.type, i.created_at, a.level
          from public.items i
         where i.id = a.item_id and i.type = t.type and i.trashed_at is null
           and (p_show_all or not exists (
                 select from public.hidden_items h where h.user_id = p_user and h.item_id = i.id))
        offset 0) v
     where p_host is null
    union all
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
     where p_host is not null
  )
  select x.id, x.title, x.type, x.created_at, x.level,
         -- Only links whose other end the user can see count, and only
         -- containers the user can see are named.
         not exists (
           select from public.relations r
            where r.from_id = x.id
              and exists (select from public.items o
                           join public.item_access a on a.item_id = o.id
                          where o.id = r.to_id and o.trashed_at is null
                            and a.user_id = p_user and a.renounced_at is null
                          offset 0)
           offset 0)
         and not exists (
           select from public.relations r
            where r.to_id = x.id
              and exists (select from public.items o
                           join public.item_access a on a.item_id = o.id
                          where o.id = r.from_id and o.trashed_at is null
                            and a.user_id = p_user and a.renounced_at is null
                          offset 0)
           offset 0),
         (select jsonb_agg(jsonb_build_object('id', c.id, 'type', c.type) order by c.created_at, c.id)
            from public.relations r
            cross join lateral (
              select c.id, c.type, c.created_at
                from public.items c
                join public.item_access a on a.item_id = c.id
               where c.id = r.to_id and c.trashed_at is null
                 and a.user_id = p_user and a.renounced_at is null
              offset 0) c
           where r.from_id = x.id and r.kind = 'belongs_to'),
         x.rel_kind, x.rel_dir
    from result_rows x
   order by x.created_at desc, x.id
$$;
