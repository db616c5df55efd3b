-- The trash (listing, restoring, deleting for good, expiry) and the journal.
--
-- An item is in a user's trash while their owner row is renounced: the item
-- itself may live on with its other owners, or, with none left, be trashed
-- for everyone. Each renouncer has 30 days from their own renounce; after
-- that their row goes, and an item whose last owner row went is deleted.

-- How long a renounced item can be restored.
create or replace function app.trash_keep() returns interval
language sql immutable
set search_path = ''
as $$ select interval '30 days' $$;

-- Stored objects of deleted items wait here for whoever empties the storage
-- bucket; rows are only ever read and removed by that job.
create table if not exists app.storage_purge (
  bucket text not null,
  path text not null,
  queued_at timestamptz not null default now(),
  primary key (bucket, path)
);
alter table app.storage_purge enable row level security;
revoke all on app.storage_purge from public, anon, authenticated;

-- The caller's renounced owner row of the item, locked; the item row is
-- locked first, in the same order renounce_owner takes them.
create or replace function app.lock_trash_row(p_scope uuid, p_user uuid, p_allow_expired boolean)
returns public.item_access
language plpgsql security definer
set search_path = ''
as $$
declare
  v_row public.item_access;
begin
  perform 1 from public.items where id = p_scope for update;
  select * into v_row from public.item_access
   where item_id = p_scope and user_id = p_user and level = 'owner' and renounced_at is not null
     and (p_allow_expired or renounced_at > now() - app.trash_keep())
     for update;
  if not found then
    raise exception 'NOT_IN_TRASH: this item is not in your trash' using errcode = 'P0002';
  end if;
  return v_row;
end
$$;

-- Deletes the item and every row that hangs on it (relations, type details,
-- access, seen marks, hidden marks, messages, log entries: all cascade from
-- the item) and queues its stored file objects for removal.
create or replace function app.purge_item(p_item uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
begin
  insert into app.storage_purge (bucket, path)
  select 'files', p from (
    select v.storage_path as p from public.file_variants v where v.item_id = p_item
    union
    select d.storage_path from public.file_details d where d.item_id = p_item
  ) s
   where p is not null
  on conflict do nothing;
  delete from public.items where id = p_item;
end
$$;

-- Drops the user's renounced row; the item goes with it when no owner row,
-- kept or renounced, is left. True when the item was deleted.
create or replace function app.drop_trash_row(p_scope uuid, p_user uuid) returns boolean
language plpgsql security definer
set search_path = ''
as $$
begin
  delete from public.item_access
   where item_id = p_scope and user_id = p_user and renounced_at is not null;
  delete from public.hidden_items where item_id = p_scope and user_id = p_user;
  delete from public.item_seen where item_id = p_scope and user_id = p_user;
  if not exists (select 1 from public.item_access where item_id = p_scope and level = 'owner') then
    perform app.purge_item(p_scope);
    return true;
  end if;
  return false;
end
$$;

-- The caller's trash: what they renounced and can still restore, most
-- recently renounced first. days_left counts started days.
create or replace function public.list_trash()
returns table (id uuid, type text, title text, days_left integer)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select i.id, i.type, i.title,
         greatest(0, ceil(extract(epoch from (a.renounced_at + app.trash_keep() - now())) / 86400))::integer
    from public.item_access a
    join public.items i on i.id = a.item_id
   where a.user_id = v_uid and a.level = 'owner' and a.renounced_at is not null
     and a.renounced_at > now() - app.trash_keep()
   order by a.renounced_at desc, i.id;
end
$$;

-- The caller takes their ownership back; a trashed item is live again for
-- everyone who had access to it.
create or replace function public.reactivate_owner(p_scope uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.lock_trash_row(p_scope, v_uid, false);
  update public.item_access set renounced_at = null where item_id = p_scope and user_id = v_uid;
  update public.items set trashed_at = null where id = p_scope and trashed_at is not null;
  perform app.touch(v_uid);
end
$$;

-- The caller deletes the item from their trash for good. Owners who kept it
-- keep it; once no owner row is left the item is deleted everywhere.
create or replace function public.finalize_renounce(p_scope uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.lock_trash_row(p_scope, v_uid, true);
  perform app.drop_trash_row(p_scope, v_uid);
  perform app.touch(v_uid);
end
$$;

-- Expiry, run by the scheduler: drops renounced rows older than the keep
-- time, item by item. Items another run (or a restore, or a delete) holds
-- are skipped and picked up by the next run, so runs may overlap. Returns
-- the number of items deleted.
create or replace function app.expire_trash(p_batch integer default 1000) returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_item uuid;
  v_user uuid;
  v_deleted integer := 0;
begin
  for v_item in
    select i.id from public.items i
     where exists (select 1 from public.item_access a
                    where a.item_id = i.id and a.renounced_at <= now() - app.trash_keep())
     limit greatest(p_batch, 1)
       for update of i skip locked
  loop
    -- Re-read under the lock: a restore may have come first.
    for v_user in
      select a.user_id from public.item_access a
       where a.item_id = v_item and a.renounced_at <= now() - app.trash_keep()
    loop
      if app.drop_trash_row(v_item, v_user) then
        v_deleted := v_deleted + 1;
        exit;
      end if;
    end loop;
  end loop;
  return v_deleted;
end
$$;

-- The journal: what happened to the items the caller can see, newest first.
create or replace function public.activity_feed(p_limit integer default 100)
returns table (id bigint, item_id uuid, item_type text, item_title text, opcode text,
               actor_email text, created_at timestamptz)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
  v_limit integer := least(greatest(coalesce(p_limit, 100), 1), 500);
begin
  return query
  select l.id, i.id, i.type, i.title, l.opcode, u.email::text, l.created_at
    from public.item_access a
    join public.items i on i.id = a.item_id and i.trashed_at is null
    cross join lateral (
      select g.id, g.opcode, g.actor_id, g.created_at from public.activity_log g
       where g.item_id = a.item_id
       order by g.created_at desc, g.id desc
       limit v_limit) l
    left join auth.users u on u.id = l.actor_id
   where a.user_id = v_uid and a.renounced_at is null
   order by l.created_at desc, l.id desc
   limit v_limit;
end
$$;

revoke all on function app.trash_keep(), app.lock_trash_row(uuid, uuid, boolean), app.purge_item(uuid),
  app.drop_trash_row(uuid, uuid), app.expire_trash(integer) from public;
revoke all on function public.list_trash(), public.reactivate_owner(uuid), public.finalize_renounce(uuid),
  public.activity_feed(integer) from public, anon;
grant execute on function public.list_trash(), public.reactivate_owner(uuid), public.finalize_renounce(uuid),
  public.activity_feed(integer) to authenticated, service_role;

-- Hourly expiry by the database's own scheduler, where it has one. pg_cron
-- must be preloaded by the server; without it the migration still applies
-- and app.expire_trash() waits for someone to call it.
do $$
begin
  begin
    -- Where hosted projects keep it; its objects live in the schema cron.
    create extension if not exists pg_cron with schema pg_catalog;
  exception when others then
    raise notice 'pg_cron is not available (%); trashed items do not expire by themselves', sqlerrm;
    return;
  end;
  -- Scheduling under a name replaces the earlier job of that name.
  perform cron.schedule('expire-trash', '17 * * * *', 'select app.expire_trash()');
end
$$;
