-- Mail capture: sender addresses are confirmed by a link mailed to them, and
-- the gateway's SMTP intake files accepted messages as mail items with their
-- attachments. Everything here is called by the gateway itself, never by a
-- client: the procedures live in app, are granted to no client role and
-- refuse a caller that carries a user's or anonymous claims.

-- The calling session is the gateway's own (no request claims) or the
-- service role.
create or replace function app.require_gateway() returns void
language plpgsql stable
set search_path = ''
as $$
begin
  if coalesce(auth.role(), '') not in ('', 'service_role') or auth.uid() is not null then
    raise exception 'FORBIDDEN: only the backend itself files mail' using errcode = '42501';
  end if;
end
$$;

-- One pending confirmation per unverified address. The token is made when
-- the mail goes out and only its digest is kept.
create table if not exists app.inbound_confirmations (
  address_id uuid primary key references public.user_inbound_address (id) on delete cascade,
  token_sha256 text unique,
  sent_at timestamptz,
  created_at timestamptz not null default now()
);
alter table app.inbound_confirmations enable row level security;
revoke all on app.inbound_confirmations from public, anon, authenticated;
create index if not exists inbound_confirmations_unsent on app.inbound_confirmations (created_at)
  where sent_at is null;

create or replace function app.queue_inbound_confirmation() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  insert into app.inbound_confirmations (address_id) values (new.id) on conflict do nothing;
  return new;
end
$$;

drop trigger if exists user_inbound_address_confirm on public.user_inbound_address;
create trigger user_inbound_address_confirm after insert on public.user_inbound_address
  for each row when (new.verified_at is null) execute function app.queue_inbound_confirmation();

-- Addresses added before confirmations existed get theirs now.
insert into app.inbound_confirmations (address_id)
select id from public.user_inbound_address where verified_at is null
on conflict do nothing;

-- Confirmation mails to send: marks them sent and hands out their tokens,
-- each row once even with two gateways asking.
create or replace function app.take_inbound_confirmations(p_limit integer)
returns table (email text, token text)
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  r record;
  v_token text;
begin
  perform app.require_gateway();
  for r in
    select c.address_id, a.email
      from app.inbound_confirmations c
      join public.user_inbound_address a on a.id = c.address_id
     where c.sent_at is null and a.verified_at is null
     order by c.created_at
     limit greatest(coalesce(p_limit, 0), 0)
       for update of c skip locked
  loop
    v_token := replace(gen_random_uuid()::text, '-', '') || replace(gen_random_uuid()::text, '-', '');
    update app.inbound_confirmations
       set token_sha256 = encode(sha256(convert_to(v_token, 'UTF8')), 'hex'), sent_at = now()
     where address_id = r.address_id;
    email := r.email;
    token := v_token;
    return next;
  end loop;
end
$$;

-- The address a still valid token confirms, or null.
create or replace function app.inbound_confirmation_email(p_token text) returns text
language plpgsql stable security definer
set search_path = ''
as $$
begin
  perform app.require_gateway();
  return (select a.email
            from app.inbound_confirmations c
            join public.user_inbound_address a on a.id = c.address_id
           where c.token_sha256 = encode(sha256(convert_to(coalesce(p_token, ''), 'UTF8')), 'hex')
             and c.sent_at > now() - interval '7 days');
end
$$;

-- Marks the token's address verified; the confirmed address.
create or replace function app.confirm_inbound_address(p_token text) returns text
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_address uuid;
  v_email text;
  v_user uuid;
begin
  perform app.require_gateway();
  delete from app.inbound_confirmations c
   where c.token_sha256 = encode(sha256(convert_to(coalesce(p_token, ''), 'UTF8')), 'hex')
     and c.sent_at > now() - interval '7 days'
  returning c.address_id into v_address;
  if v_address is null then
    raise exception 'INVALID_TOKEN: this confirmation link is not valid or has expired' using errcode = '22023';
  end if;
  update public.user_inbound_address set verified_at = now()
   where id = v_address
  returning email, user_id into v_email, v_user;
  perform app.touch(v_user);
  return v_email;
end
$$;

-- Whose registered sender address this is, and whether it is verified. An
-- account waiting for approval has no senders.
create or replace function app.mail_sender(p_email text)
returns table (user_id uuid, verified boolean)
language plpgsql stable security definer
set search_path = ''
as $$
begin
  perform app.require_gateway();
  return query
    select a.user_id, a.verified_at is not null
      from public.user_inbound_address a
     where lower(a.email) = lower(app.clean_email(p_email))
       and app.is_approved(a.user_id);
end
$$;

-- Files one accepted message for the user: the mail item (subject as title,
-- HTML as body) with its envelope, and a file item for each attachment whose
-- content the gateway has already stored. A message whose Message-ID the user
-- already has (a sender retrying after a lost reply) is not filed twice.
--   p_envelope: {from_addr, from_name, to: [], cc: [], sent_at: epoch seconds, message_id}
--   p_files: [{path, version, name, mime, size, sha256}]
create or replace function app.capture_mail(p_user uuid, p_envelope jsonb, p_subject text, p_html text,
                                            p_files jsonb)
returns uuid
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_from text := lower(app.clean_email(p_envelope ->> 'from_addr'));
  v_message_id text := nullif(p_envelope ->> 'message_id', '');
  v_subject text := left(btrim(coalesce(p_subject, '')), 300);
  v_id uuid;
  v_file uuid;
  v_variant uuid;
  f jsonb;
begin
  perform app.require_gateway();
  if not exists (select 1 from public.user_inbound_address a
                  where a.user_id = p_user and lower(a.email) = v_from and a.verified_at is not null)
     or not app.is_approved(p_user) then
    raise exception 'UNKNOWN_SENDER: not a verified sender address of this account' using errcode = '42501';
  end if;
  if jsonb_typeof(coalesce(p_files, '[]')) <> 'array' then
    raise exception 'INVALID_ARGUMENT: the files are a list' using errcode = '22023';
  end if;
  -- One filing per user and Message-ID at a time.
  perform pg_advisory_xact_lock(hashtextextended(p_user::text || coalesce(v_message_id, ''), 0));
  if v_message_id is not null then
    select i.id into v_id
      from public.mail_details m
      join public.items i on i.id = m.item_id
     where m.message_id_header = v_message_id and i.created_by = p_user and i.trashed_at is null
     limit 1;
    if v_id is not null then
      return v_id;
    end if;
  end if;

  v_id := app.new_item(p_user, 'mail', nullif(v_subject, ''), p_html);
  -- The mail view shows its own text for a message without a subject.
  if v_subject = '' then
    update public.items set title = '' where id = v_id;
  end if;
  insert into public.mail_details (item_id, from_addr, from_name, to_addrs, cc_addrs, sent_at, direction,
                                   message_id_header)
  values (v_id, v_from, nullif(btrim(p_envelope ->> 'from_name'), ''),
          coalesce(array(select jsonb_array_elements_text(p_envelope -> 'to')), '{}'),
          coalesce(array(select jsonb_array_elements_text(p_envelope -> 'cc')), '{}'),
          coalesce(to_timestamp((p_envelope ->> 'sent_at')::double precision), now()),
          'inbound', v_message_id)
  on conflict (item_id) do update
    set from_addr = excluded.from_addr, from_name = excluded.from_name, to_addrs = excluded.to_addrs,
        cc_addrs = excluded.cc_addrs, sent_at = excluded.sent_at, direction = excluded.direction,
        message_id_header = excluded.message_id_header;

  for f in select * from jsonb_array_elements(coalesce(p_files, '[]')) loop
    if split_part(f ->> 'path', '/', 1) <> p_user::text or strpos(f ->> 'path', '/') = 0 then
      raise exception 'INVALID_ARGUMENT: attachments are stored under the owner''s folder' using errcode = '22023';
    end if;
    insert into storage.objects (bucket_id, name, owner, owner_id, version, metadata)
    values ('files', normalize(f ->> 'path', NFC), p_user, p_user::text, f ->> 'version',
            jsonb_build_object('eTag', '"' || (f ->> 'sha256') || '"', 'size', (f ->> 'size')::bigint,
                               'mimetype', f ->> 'mime', 'cacheControl', 'no-cache', 'lastModified', null,
                               'contentLength', (f ->> 'size')::bigint, 'httpStatusCode', 200));
    v_file := app.new_item(p_user, 'file', f ->> 'name', null);
    insert into public.file_variants (item_id, ordinal, storage_path, mime, size_bytes, sha256,
                                      original_filename, created_by)
    values (v_file, 1, normalize(f ->> 'path', NFC), f ->> 'mime', (f ->> 'size')::bigint, f ->> 'sha256',
            f ->> 'name', p_user)
    returning id into v_variant;
    insert into public.file_variant_holders (variant_id, user_id) values (v_variant, p_user);
    insert into public.file_details (item_id, variant_id, storage_path, mime, original_filename, size_bytes)
    values (v_file, v_variant, normalize(f ->> 'path', NFC), f ->> 'mime', f ->> 'name', (f ->> 'size')::bigint)
    on conflict (item_id) do update
      set variant_id = excluded.variant_id, storage_path = excluded.storage_path, mime = excluded.mime,
          original_filename = excluded.original_filename, size_bytes = excluded.size_bytes;
    insert into public.relations (from_id, to_id, kind, created_by)
    values (v_file, v_id, 'attached_to', p_user);
    perform app.log(v_id, p_user, 'file.attached', jsonb_build_object('file', v_file));
  end loop;
  return v_id;
end
$$;

revoke all on function app.require_gateway(), app.queue_inbound_confirmation(),
  app.take_inbound_confirmations(integer), app.inbound_confirmation_email(text),
  app.confirm_inbound_address(text), app.mail_sender(text),
  app.capture_mail(uuid, jsonb, text, text, jsonb) from public, anon, authenticated;
grant execute on function app.require_gateway(), app.take_inbound_confirmations(integer),
  app.inbound_confirmation_email(text), app.confirm_inbound_address(text), app.mail_sender(text),
  app.capture_mail(uuid, jsonb, text, text, jsonb) to service_role;
