-- The note editor: what its text embeds (item titles, file pictures), file
-- items made from pictures put into a note, and where an item is mentioned.

-- Titles and types of the items a note refers to, only those the caller may
-- see: a reference to anything else stays a bare label on the client.
create or replace function public.resolve_embedded_items(p_items uuid[])
returns table (item_id uuid, item_type text, title text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if cardinality(p_items) > 5000 then
    raise exception 'INVALID_ARGUMENT: at most 5000 items at once' using errcode = '22023';
  end if;
  return query
    select i.id, i.type, i.title
      from public.items i
     where i.id = any (coalesce(p_items, '{}'))
       and app.item_level(i.id, v_uid) is not null;
end
$$;

-- Stored contents of file variants the caller may see through their file
-- item. A purged variant keeps its name but gives no path to fetch.
create or replace function public.resolve_file_variants(p_variants uuid[])
returns table (variant_id uuid, storage_path text, purged boolean, original_filename text)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if cardinality(p_variants) > 5000 then
    raise exception 'INVALID_ARGUMENT: at most 5000 variants at once' using errcode = '22023';
  end if;
  return query
    select v.id,
           case when v.purged_at is null then v.storage_path end,
           v.purged_at is not null,
           v.original_filename
      from public.file_variants v
     where v.id = any (coalesce(p_variants, '{}'))
       and app.item_level(v.item_id, v_uid) is not null;
end
$$;

-- A new file item whose first content the caller has just uploaded to their
-- own folder of bucket "files". The object must be there already, so that no
-- one can make a file item out of a path they never wrote.
create or replace function public.create_file(p_storage_path text, p_mime text, p_size_bytes bigint,
                                              p_original_filename text, p_sha256 text, p_title text)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_id uuid;
  v_variant uuid;
  v_mime text := coalesce(nullif(btrim(p_mime), ''), 'application/octet-stream');
  v_name text := nullif(btrim(p_original_filename), '');
begin
  if p_storage_path is null or split_part(p_storage_path, '/', 1) <> v_uid::text
     or strpos(p_storage_path, '/') = 0 then
    raise exception 'FORBIDDEN: the content must be stored under your own folder' using errcode = '42501';
  end if;
  if not exists (select 1 from storage.objects o where o.bucket_id = 'files' and o.name = p_storage_path) then
    raise exception 'NOT_FOUND: no stored content at this path' using errcode = 'P0002';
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

  v_id := app.new_item(v_uid, 'file', coalesce(nullif(btrim(p_title), ''), v_name), null);
  insert into public.file_variants (item_id, ordinal, storage_path, mime, size_bytes, sha256,
                                    original_filename, created_by)
  values (v_id, 1, p_storage_path, v_mime, p_size_bytes, p_sha256, v_name, v_uid)
  returning id into v_variant;
  insert into public.file_variant_holders (variant_id, user_id) values (v_variant, v_uid);
  insert into public.file_details (item_id, variant_id, storage_path, mime, original_filename, size_bytes)
  values (v_id, v_variant, p_storage_path, v_mime, v_name, p_size_bytes)
  on conflict (item_id) do update
    set variant_id = excluded.variant_id, storage_path = excluded.storage_path, mime = excluded.mime,
        original_filename = excluded.original_filename, size_bytes = excluded.size_bytes;
  return v_id;
end
$$;

-- Where the item is mentioned: messages that carry it as a reference, and
-- notes whose text embeds it (the note stands as its own anchor; the body is
-- the note's opening text). Only what the caller may see.
create or replace function public.mentions_of(p_item uuid)
returns table (message_id uuid, anchor_id uuid, anchor_title text, anchor_type text,
               author_name text, body text, created_at timestamptz)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_item, v_uid, 'reader');
  return query
    select * from (
      select m.id, m.anchor_id, a.title, a.type, p.display_name, m.body, m.created_at
        from public.message_refs r
        join public.messages m on m.id = r.message_id
        join public.items a on a.id = m.anchor_id
        left join public.profiles p on p.id = m.author_id
       where r.item_id = p_item and m.deleted_at is null
         and app.item_level(m.anchor_id, v_uid) is not null
      union all
      select n.id, n.id, n.title, n.type, p.display_name,
             left(btrim(regexp_replace(regexp_replace(coalesce(n.body, ''), '<[^>]*>', ' ', 'g'),
                                       '\s+', ' ', 'g')), 200),
             rel.created_at
        from public.relations rel
        join public.items n on n.id = rel.to_id
        left join public.profiles p on p.id = n.updated_by
       where rel.from_id = p_item and rel.kind = 'embedded_in'
         and app.item_level(n.id, v_uid) is not null
    ) found
    order by 7 desc
    limit 200;
end
$$;

revoke all on function public.resolve_embedded_items(uuid[]), public.resolve_file_variants(uuid[]),
  public.create_file(text, text, bigint, text, text, text), public.mentions_of(uuid) from public, anon;
grant execute on function public.resolve_embedded_items(uuid[]), public.resolve_file_variants(uuid[]),
  public.create_file(text, text, bigint, text, text, text), public.mentions_of(uuid) to authenticated, service_role;
