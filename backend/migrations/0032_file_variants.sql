-- Files: new contents of a file (variants), which one is current, who keeps
-- the older ones, attaching files to other items, and the scheduled removal
-- of variants nobody keeps and of stored contents no file names.
--
-- A variant that is not the current one lives while at least one user keeps
-- it. Once the last keeper lets go (or it stops being current with nobody
-- keeping it), it counts down for app.variant_keep() and is then deleted by
-- app.expire_file_variants(); keeping it again stops the countdown.

create or replace function app.variant_keep() returns interval
language sql immutable
set search_path = ''
as $$ select interval '30 days' $$;

-- Stored contents that no file names wait this long before they are removed:
-- an upload that is still on its way to create_file must not lose its object.
create or replace function app.orphan_grace() returns interval
language sql immutable
set search_path = ''
as $$ select interval '1 day' $$;

create index if not exists file_variants_expiring on public.file_variants (expires_at)
  where expires_at is not null and purged_at is null;

-- Starts or stops the countdown of a variant from who keeps it; the current
-- variant never counts down.
create or replace function app.settle_variant(p_variant uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
begin
  update public.file_variants v
     set expires_at = case
           when exists (select 1 from public.file_details d where d.variant_id = v.id)
             or exists (select 1 from public.file_variant_holders h
                         where h.variant_id = v.id and not h.disclaimed) then null
           else coalesce(v.expires_at, now() + app.variant_keep()) end
   where v.id = p_variant and v.purged_at is null;
end
$$;

-- The variant of the file, locked, refusing ids of other files and deleted
-- contents.
create or replace function app.live_variant(p_file uuid, p_variant uuid) returns public.file_variants
language plpgsql security definer
set search_path = ''
as $$
declare
  v_row public.file_variants;
begin
  select * into v_row from public.file_variants where id = p_variant and item_id = p_file for update;
  if not found then
    raise exception 'NOT_FOUND: this file has no such version' using errcode = 'P0002';
  end if;
  if v_row.purged_at is not null then
    raise exception 'VARIANT_PURGED: this version has been deleted' using errcode = '22023';
  end if;
  return v_row;
end
$$;

-- Makes the variant the file's current one; the one it replaces starts its
-- countdown when nobody keeps it.
create or replace function app.make_head(p_file uuid, p_variant public.file_variants) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_old uuid;
begin
  select variant_id into v_old from public.file_details where item_id = p_file for update;
  update public.file_details
     set variant_id = p_variant.id, storage_path = p_variant.storage_path, mime = p_variant.mime,
         original_filename = p_variant.original_filename, size_bytes = p_variant.size_bytes
   where item_id = p_file;
  update public.file_variants set expires_at = null where id = p_variant.id;
  if v_old is not null and v_old <> p_variant.id then
    perform app.settle_variant(v_old);
  end if;
end
$$;

-- The new content of a file. Content equal to the current one changes
-- nothing; content equal to an earlier variant that still exists makes that
-- one current again, kept by the caller. Either way `reused` is true and the
-- caller removes the object it uploaded.
create or replace function public.replace_file(p_file uuid, p_expected_version integer, p_storage_path text,
                                               p_mime text, p_size_bytes bigint, p_original_filename text,
                                               p_sha256 text)
returns table (variant_id uuid, ordinal integer, reused boolean, version integer)
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_item public.items;
  v_same public.file_variants;
  v_new public.file_variants;
  v_head uuid;
  v_mime text := coalesce(nullif(btrim(p_mime), ''), 'application/octet-stream');
  v_name text := nullif(btrim(p_original_filename), '');
begin
  perform app.require_level(p_file, v_uid, 'editor');
  select * into v_item from public.items where id = p_file for update;
  if v_item.type <> 'file' then
    raise exception 'INVALID_ARGUMENT: only a file has contents to replace' using errcode = '22023';
  end if;
  if p_expected_version is not null and p_expected_version <> v_item.version then
    raise exception 'STALE_VERSION: expected version %, the item is at version %',
      p_expected_version, v_item.version using errcode = 'P0001';
  end if;
  if p_storage_path is null or split_part(p_storage_path, '/', 1) <> v_uid::text
     or strpos(p_storage_path, '/') = 0 then
    raise exception 'FORBIDDEN: the content must be stored under your own folder' using errcode = '42501';
  end if;
  if not exists (select 1 from storage.objects o where o.bucket_id = 'files' and o.name = p_storage_path) then
    raise exception 'NOT_FOUND: no stored content at this path' using errcode = 'P0002';
  end if;
  if exists (select 1 from public.file_variants v where v.storage_path = p_storage_path) then
    raise exception 'INVALID_ARGUMENT: this content is already recorded' using errcode = '22023';
  end if;
  if p_size_bytes is null or p_size_bytes < 0 or p_size_bytes > 52428800 then
    raise exception 'INVALID_ARGUMENT: a file holds 0 to 50 MB' using errcode = '22023';
  end if;
  if char_length(v_mime) > 255 or char_length(coalesce(v_name, '')) > 255 then
    raise exception 'INVALID_ARGUMENT: type or file name too long' using errcode = '22001';
  end if;
  if p_sha256 is null or p_sha256 !~ '^[0-9a-f]{64}$' then
    raise exception 'INVALID_ARGUMENT: the digest is 64 lowercase hexadecimal digits' using errcode = '22023';
  end if;

  select d.variant_id into v_head from public.file_details d where d.item_id = p_file;
  select * into v_same from public.file_variants v
   where v.item_id = p_file and v.purged_at is null and v.sha256 = p_sha256 and v.size_bytes = p_size_bytes
   order by (v.id = v_head) desc, v.ordinal desc
   limit 1
     for update;
  if found then
    if v_same.id is distinct from v_head then
      insert into public.file_variant_holders (variant_id, user_id) values (v_same.id, v_uid)
      on conflict on constraint file_variant_holders_pkey do update set disclaimed = false, changed_at = now();
      perform app.make_head(p_file, v_same);
      update public.items set version = items.version + 1, updated_at = now(), updated_by = v_uid
       where id = p_file returning items.version into v_item.version;
      perform app.log(p_file, v_uid, 'file.head_set', jsonb_build_object('ordinal', v_same.ordinal));
    end if;
    perform app.touch(v_uid);
    return query select v_same.id, v_same.ordinal, true, v_item.version;
    return;
  end if;

  insert into public.file_variants (item_id, ordinal, storage_path, mime, size_bytes, sha256,
                                    original_filename, created_by)
  values (p_file,
          (select coalesce(max(v.ordinal), 0) + 1 from public.file_variants v where v.item_id = p_file),
          p_storage_path, v_mime, p_size_bytes, p_sha256, v_name, v_uid)
  returning * into v_new;
  insert into public.file_variant_holders (variant_id, user_id) values (v_new.id, v_uid);
  insert into public.file_details (item_id) values (p_file) on conflict (item_id) do nothing;
  perform app.make_head(p_file, v_new);
  update public.items set version = items.version + 1, updated_at = now(), updated_by = v_uid
   where id = p_file returning items.version into v_item.version;
  perform app.log(p_file, v_uid, 'file.replaced', jsonb_build_object('ordinal', v_new.ordinal));
  perform app.mark_seen(p_file, v_uid);
  perform app.touch(v_uid);
  return query select v_new.id, v_new.ordinal, false, v_item.version;
end
$$;

-- Every variant of the file, newest first; the stored path only while the
-- content exists.
create or replace function public.list_file_variants(p_file uuid)
returns table (variant_id uuid, ordinal integer, is_head boolean, purged boolean, days_left integer,
               holders_count integer, i_hold boolean, disclaimed_by uuid[], created_at timestamptz,
               created_by_name text, size_bytes bigint, storage_path text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_file, v_uid, 'reader');
  return query
  select v.id, v.ordinal,
         coalesce(d.variant_id = v.id, false),
         v.purged_at is not null,
         case when v.purged_at is null and v.expires_at is not null
              then greatest(0, ceil(extract(epoch from v.expires_at - now()) / 86400))::integer end,
         (select count(*)::integer from public.file_variant_holders h where h.variant_id = v.id and not h.disclaimed),
         exists (select 1 from public.file_variant_holders h
                  where h.variant_id = v.id and h.user_id = v_uid and not h.disclaimed),
         coalesce((select array_agg(h.user_id order by h.changed_at) from public.file_variant_holders h
                    where h.variant_id = v.id and h.disclaimed), '{}'),
         v.created_at, p.display_name, v.size_bytes,
         case when v.purged_at is null then v.storage_path end
    from public.file_variants v
    left join public.file_details d on d.item_id = v.item_id
    left join public.profiles p on p.id = v.created_by
   where v.item_id = p_file
   order by v.ordinal desc;
end
$$;

-- Makes an earlier variant current. A variant counting down must be kept
-- first, so that making it current is a deliberate choice of a keeper.
create or replace function public.set_head(p_file uuid, p_variant uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_row public.file_variants;
begin
  perform app.require_level(p_file, v_uid, 'editor');
  perform 1 from public.items where id = p_file for update;
  v_row := app.live_variant(p_file, p_variant);
  if v_row.expires_at is not null then
    raise exception 'VARIANT_EXPIRING: this version is counting down; keep it first' using errcode = '22023';
  end if;
  if exists (select 1 from public.file_details d where d.item_id = p_file and d.variant_id = p_variant) then
    return;
  end if;
  perform app.make_head(p_file, v_row);
  update public.items set version = version + 1, updated_at = now(), updated_by = v_uid where id = p_file;
  perform app.log(p_file, v_uid, 'file.head_set', jsonb_build_object('ordinal', v_row.ordinal));
  perform app.touch(v_uid);
end
$$;

-- Keeping a variant is the owners' choice: it stops the countdown.
create or replace function public.claim_variant(p_file uuid, p_variant uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_file, v_uid, 'owner');
  perform app.live_variant(p_file, p_variant);
  insert into public.file_variant_holders (variant_id, user_id) values (p_variant, v_uid)
  on conflict on constraint file_variant_holders_pkey do update set disclaimed = false, changed_at = now();
  perform app.settle_variant(p_variant);
  perform app.touch(v_uid);
end
$$;

-- Declining to keep: when nobody else keeps the variant and it is not the
-- current one, it starts counting down.
create or replace function public.disclaim_variant(p_file uuid, p_variant uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_file, v_uid, 'owner');
  perform app.live_variant(p_file, p_variant);
  insert into public.file_variant_holders (variant_id, user_id, disclaimed) values (p_variant, v_uid, true)
  on conflict on constraint file_variant_holders_pkey do update set disclaimed = true, changed_at = now();
  perform app.settle_variant(p_variant);
  perform app.touch(v_uid);
end
$$;

-- A file attached to another item (a mail's attachment, say): the caller
-- edits the item and can see the file.
create or replace function public.attach_file(p_file uuid, p_item uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if p_file = p_item then
    raise exception 'INVALID_ARGUMENT: a file cannot be attached to itself' using errcode = '22023';
  end if;
  perform app.require_level(p_file, v_uid, 'reader');
  perform app.require_level(p_item, v_uid, 'editor');
  if app.type_of(p_file) <> 'file' then
    raise exception 'INVALID_ARGUMENT: only files are attached' using errcode = '22023';
  end if;
  insert into public.relations (from_id, to_id, kind, created_by)
  values (p_file, p_item, 'attached_to', v_uid)
  on conflict do nothing;
  if found then
    perform app.log(p_item, v_uid, 'file.attached', jsonb_build_object('file', p_file));
  end if;
  perform app.touch(v_uid);
end
$$;

create or replace function public.detach_file(p_file uuid, p_item uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_file, v_uid, 'reader');
  perform app.require_level(p_item, v_uid, 'editor');
  delete from public.relations where from_id = p_file and to_id = p_item and kind = 'attached_to';
  if found then
    perform app.log(p_item, v_uid, 'file.detached', jsonb_build_object('file', p_file));
  end if;
  perform app.touch(v_uid);
end
$$;

-- The scheduled clean-up: variants whose countdown ran out (and that still
-- nobody keeps, the current one never) lose their content, and stored
-- contents that no file names after the grace time are queued too. The
-- storage janitor removes queued objects unless a file still names them.
-- Answers the number of variants deleted.
create or replace function app.expire_file_variants(p_batch integer default 1000) returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_count integer;
begin
  with due as (
    select v.id, v.storage_path from public.file_variants v
     where v.expires_at <= now() and v.purged_at is null
       and not exists (select 1 from public.file_details d where d.variant_id = v.id)
       and not exists (select 1 from public.file_variant_holders h where h.variant_id = v.id and not h.disclaimed)
     order by v.expires_at
     limit p_batch
       for update skip locked
  ), gone as (
    update public.file_variants v set purged_at = now(), expires_at = null
      from due where v.id = due.id
    returning due.storage_path
  )
  insert into app.storage_purge (bucket, path)
  select 'files', storage_path from gone
  on conflict do nothing;
  get diagnostics v_count = row_count;

  -- A countdown that ran out on a version someone took back into keeping
  -- (or made current) in the meantime ends here.
  update public.file_variants v set expires_at = null
   where v.expires_at <= now() and v.purged_at is null
     and (exists (select 1 from public.file_details d where d.variant_id = v.id)
          or exists (select 1 from public.file_variant_holders h where h.variant_id = v.id and not h.disclaimed));

  insert into app.storage_purge (bucket, path)
  select 'files', o.name from storage.objects o
   where o.bucket_id = 'files' and o.created_at < now() - app.orphan_grace()
     and not exists (select 1 from public.file_details d where d.storage_path = o.name)
     and not exists (select 1 from public.file_variants v where v.storage_path = o.name and v.purged_at is null)
   limit p_batch
  on conflict do nothing;
  return v_count;
end
$$;

revoke all on function app.variant_keep(), app.orphan_grace(), app.settle_variant(uuid),
  app.live_variant(uuid, uuid), app.make_head(uuid, public.file_variants),
  app.expire_file_variants(integer) from public;
revoke all on function
  public.replace_file(uuid, integer, text, text, bigint, text, text), public.list_file_variants(uuid),
  public.set_head(uuid, uuid), public.claim_variant(uuid, uuid), public.disclaim_variant(uuid, uuid),
  public.attach_file(uuid, uuid), public.detach_file(uuid, uuid) from public, anon;
grant execute on function
  public.replace_file(uuid, integer, text, text, bigint, text, text), public.list_file_variants(uuid),
  public.set_head(uuid, uuid), public.claim_variant(uuid, uuid), public.disclaim_variant(uuid, uuid),
  public.attach_file(uuid, uuid), public.detach_file(uuid, uuid) to authenticated, service_role;

-- Hourly, by the same scheduler as the trash expiry, where there is one.
do $$
begin
  if not exists (select 1 from pg_extension where extname = 'pg_cron') then
    raise notice 'pg_cron is not available; released file versions are not deleted by themselves';
    return;
  end if;
  perform cron.schedule('expire-file-variants', '43 * * * *', 'select app.expire_file_variants()');
end
$$;
