-- File storage: the bucket "files" and who may do what with its objects.
--
-- Hosted projects already have the storage schema and its tables; locally the
-- bootstrap creates them, so this file only adds what is ours.

insert into storage.buckets (id, name, public)
values ('files', 'files', false)
on conflict (id) do nothing;

-- The policies look objects up by path from the file rows.
create index if not exists file_details_storage_path on public.file_details (storage_path);
create index if not exists file_variants_storage_path on public.file_variants (storage_path);

-- Whether the caller may write at this path of bucket "files": an approved
-- user, and the path's first segment is their own id.
create or replace function app.storage_path_is_mine(p_name text) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select app.is_approved(auth.uid())
     and split_part(p_name, '/', 1) = auth.uid()::text
     and strpos(p_name, '/') > 0
$$;

-- Whether the caller can see a file item whose current or an earlier content
-- is stored at this path.
create or replace function app.storage_path_is_visible(p_name text) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (
    select 1 from public.file_details d
     where d.storage_path = p_name and app.my_level(d.item_id) is not null)
      or exists (
    select 1 from public.file_variants v
     where v.storage_path = p_name and v.purged_at is null and app.my_level(v.item_id) is not null)
$$;

revoke all on function app.storage_path_is_mine(text), app.storage_path_is_visible(text) from public;
grant execute on function app.storage_path_is_mine(text), app.storage_path_is_visible(text)
  to anon, authenticated, service_role;

drop policy if exists files_objects_read on storage.objects;
create policy files_objects_read on storage.objects for select to authenticated
  using (bucket_id = 'files' and (app.storage_path_is_mine(name) or app.storage_path_is_visible(name)));

drop policy if exists files_objects_insert on storage.objects;
create policy files_objects_insert on storage.objects for insert to authenticated
  with check (bucket_id = 'files' and app.storage_path_is_mine(name));

drop policy if exists files_objects_update on storage.objects;
create policy files_objects_update on storage.objects for update to authenticated
  using (bucket_id = 'files' and app.storage_path_is_mine(name))
  with check (bucket_id = 'files' and app.storage_path_is_mine(name));

drop policy if exists files_objects_delete on storage.objects;
create policy files_objects_delete on storage.objects for delete to authenticated
  using (bucket_id = 'files' and app.storage_path_is_mine(name));
