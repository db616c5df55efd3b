-- Accounts: profile creation, approval, administrators, display names,
-- preferences and usage figures.

-- Caller checks shared by every procedure ----------------------------------------------

create or replace function app.require_user() returns uuid
language plpgsql stable
set search_path = ''
as $$
declare
  v_uid uuid := auth.uid();
begin
  if v_uid is null then
    raise exception 'NOT_AUTHENTICATED: sign in first' using errcode = '42501';
  end if;
  return v_uid;
end
$$;

create or replace function app.require_approved() returns uuid
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_user();
begin
  if not app.is_approved(v_uid) then
    raise exception 'NOT_APPROVED: the account is waiting for approval' using errcode = '42501';
  end if;
  return v_uid;
end
$$;

create or replace function app.require_admin() returns uuid
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_user();
begin
  if not exists (select 1 from public.profiles where id = v_uid and is_admin and approved) then
    raise exception 'FORBIDDEN: administrators only' using errcode = '42501';
  end if;
  return v_uid;
end
$$;

-- Records that the user did something (for the administration page), at most
-- once a minute so that busy writers do not rewrite their profile row each time.
create or replace function app.touch(p_user uuid) returns void
language sql volatile security definer
set search_path = ''
as $$
  update public.profiles set last_action_at = now()
   where id = p_user and (last_action_at is null or last_action_at < now() - interval '1 minute')
$$;

-- The "(untitled)" text in the user's interface language.
create or replace function app.untitled_text(p_user uuid) returns text
language sql stable security definer
set search_path = ''
as $$
  select case (select value #>> '{}' from public.user_prefs where user_id = p_user and key = 'i18n.lang')
    when 'ru' then '(без названия)'
    when 'es' then '(sin título)'
    else '(untitled)' end
$$;

-- A display name as stored: trimmed; empty means none.
create or replace function app.clean_display_name(p_name text) returns text
language sql immutable
set search_path = ''
as $$
  select nullif(btrim(coalesce(p_name, '')), '')
$$;

revoke all on all functions in schema app from public;
grant execute on function app.my_level(uuid), app.level_rank(text) to anon, authenticated, service_role;

-- New accounts --------------------------------------------------------------------------

-- Every new sign-up gets a profile waiting for approval. The name chosen at
-- sign-up is kept when it is valid and still free; otherwise the account is
-- created without one (the profile page can set it later) rather than failing.
create or replace function app.handle_new_user() returns trigger
language plpgsql security definer
set search_path = ''
as $$
declare
  v_name text := app.clean_display_name(new.raw_user_meta_data ->> 'display_name');
begin
  if v_name is not null and (char_length(v_name) not between 5 and 40
      or exists (select 1 from public.profiles where lower(display_name) = lower(v_name))) then
    v_name := null;
  end if;
  begin
    insert into public.profiles (id, display_name, created_at)
    values (new.id, v_name, coalesce(new.created_at, now()))
    on conflict (id) do nothing;
  exception when unique_violation then
    -- The name was taken by a concurrent sign-up.
    insert into public.profiles (id, display_name, created_at)
    values (new.id, null, coalesce(new.created_at, now()))
    on conflict (id) do nothing;
  end;
  return new;
end
$$;

create trigger on_auth_user_created
  after insert on auth.users
  for each row execute function app.handle_new_user();

-- On hosted projects the authentication service inserts the users.
do $$
begin
  if exists (select 1 from pg_roles where rolname = 'supabase_auth_admin') then
    grant usage on schema app to supabase_auth_admin;
  end if;
end
$$;

-- Makes an account an approved administrator. Run by the operator (SQL editor,
-- local gateway on first start), never by API users.
create or replace function public.grant_admin(p_email text) returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_id uuid;
begin
  select id into v_id from auth.users
   where lower(email) = lower(btrim(p_email)) and deleted_at is null
   order by created_at limit 1;
  if v_id is null then
    raise exception 'NOT_FOUND: no account with the e-mail %', p_email using errcode = 'P0002';
  end if;
  insert into public.profiles (id, approved, is_admin) values (v_id, true, true)
  on conflict (id) do update set approved = true, is_admin = true;
  return v_id;
end
$$;
revoke all on function public.grant_admin(text) from public, anon, authenticated;
grant execute on function public.grant_admin(text) to service_role;

-- Own status and name -----------------------------------------------------------------------

create or replace function public.my_status()
returns table (approved boolean, is_admin boolean, display_name text, email text)
language sql stable security definer
set search_path = ''
as $$
  select p.approved, p.is_admin, p.display_name, u.email::text
    from public.profiles p
    join auth.users u on u.id = p.id
   where p.id = auth.uid()
$$;

-- Free for the caller: valid length and not used by anyone else (the caller's
-- own name counts as free). Also answered before sign-up, for anon.
create or replace function public.display_name_available(p_name text) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select app.clean_display_name(p_name) is not null
     and char_length(app.clean_display_name(p_name)) between 5 and 40
     and not exists (
       select 1 from public.profiles
        where lower(display_name) = lower(app.clean_display_name(p_name))
          and id is distinct from auth.uid())
$$;

create or replace function public.set_display_name(p_name text) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_user();
  v_name text := app.clean_display_name(p_name);
begin
  if v_name is not null and char_length(v_name) not between 5 and 40 then
    raise exception 'INVALID_NAME: the name must have 5 to 40 characters' using errcode = '22023';
  end if;
  if v_name is not null and exists (
      select 1 from public.profiles where lower(display_name) = lower(v_name) and id <> v_uid) then
    raise exception 'NAME_TAKEN: this name is already taken' using errcode = '23505';
  end if;
  begin
    update public.profiles set display_name = v_name where id = v_uid;
  exception when unique_violation then
    raise exception 'NAME_TAKEN: this name is already taken' using errcode = '23505';
  end;
  if not found then
    raise exception 'NOT_FOUND: no profile for this account' using errcode = 'P0002';
  end if;
end
$$;

-- Preferences ----------------------------------------------------------------------------------

-- A null value is stored as JSON null, so that a later read returns null for
-- the key rather than the client's default.
create or replace function public.set_pref(p_key text, p_value jsonb) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_user();
begin
  if p_key is null or char_length(p_key) not between 1 and 100 then
    raise exception 'INVALID_KEY: a preference key has 1 to 100 characters' using errcode = '22023';
  end if;
  insert into public.user_prefs (user_id, key, value, updated_at)
  values (v_uid, p_key, coalesce(p_value, 'null'::jsonb), now())
  on conflict (user_id, key) do update set value = excluded.value, updated_at = excluded.updated_at;
end
$$;

-- Administration -----------------------------------------------------------------------------

create or replace function public.set_user_approved(p_user uuid, p_approved boolean) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_target public.profiles;
begin
  perform app.require_admin();
  if p_approved is null then
    raise exception 'INVALID_ARGUMENT: p_approved must be true or false' using errcode = '22023';
  end if;
  select * into v_target from public.profiles where id = p_user for update;
  if not found then
    raise exception 'NOT_FOUND: no such user' using errcode = 'P0002';
  end if;
  -- Administrators stay approved: otherwise the last one could lock everyone out.
  if v_target.is_admin then
    raise exception 'FORBIDDEN: an administrator''s approval cannot be changed' using errcode = '42501';
  end if;
  update public.profiles set approved = p_approved where id = p_user;
end
$$;

-- Storage figures per user: owned items, and the bytes of the live variants of
-- the files they own; billable bytes split each file's bytes among its owners.
create or replace function app.usage_of(p_user uuid)
returns table (owned_items bigint, file_count bigint, file_bytes bigint, billable_bytes bigint)
language sql stable security definer
set search_path = ''
as $$
  with owned as (
    select a.item_id, i.type
      from public.item_access a join public.items i on i.id = a.item_id
     where a.user_id = p_user and a.level = 'owner' and a.renounced_at is null
  ), owned_files as (
    select o.item_id,
           (select count(*) from public.item_access b
             where b.item_id = o.item_id and b.level = 'owner' and b.renounced_at is null) as owners,
           (select coalesce(sum(v.size_bytes), 0) from public.file_variants v
             where v.item_id = o.item_id and v.purged_at is null) as bytes
      from owned o where o.type = 'file'
  )
  select (select count(*) from owned),
         (select count(*) from owned_files),
         (select coalesce(sum(bytes), 0)::bigint from owned_files),
         (select coalesce(sum(bytes / greatest(owners, 1)), 0)::bigint from owned_files)
$$;
revoke all on function app.usage_of(uuid) from public;

create or replace function public.my_usage_stats()
returns table (owned_items bigint, file_count bigint, file_bytes bigint, billable_bytes bigint)
language sql stable security definer
set search_path = ''
as $$
  select * from app.usage_of(app.require_approved())
$$;

create or replace function public.admin_usage_stats()
returns table (
  user_id uuid, display_name text, email text, is_admin boolean, approved boolean,
  owned_items bigint, billable_bytes bigint, file_bytes bigint, file_count bigint,
  dl_bytes bigint, dl_count bigint, created_at timestamptz, last_sign_in_at timestamptz,
  last_action_at timestamptz)
language plpgsql stable security definer
set search_path = ''
as $$
begin
  perform app.require_admin();
  -- Accounts waiting for approval first, then the newest.
  return query
  select p.id, p.display_name, u.email::text, p.is_admin, p.approved,
         s.owned_items, s.billable_bytes, s.file_bytes, s.file_count,
         coalesce(d.bytes, 0)::bigint, coalesce(d.cnt, 0)::bigint,
         p.created_at, u.last_sign_in_at, p.last_action_at
    from public.profiles p
    join auth.users u on u.id = p.id
    cross join lateral app.usage_of(p.id) s
    left join lateral (
      select sum(f.bytes) as bytes, count(*) as cnt from public.file_downloads f
       where f.user_id = p.id and f.at > now() - interval '30 days') d on true
   order by p.approved, p.created_at desc;
end
$$;

-- Who may call what ------------------------------------------------------------------------------

revoke all on function public.my_status(), public.display_name_available(text),
  public.set_display_name(text), public.set_pref(text, jsonb),
  public.set_user_approved(uuid, boolean), public.my_usage_stats(),
  public.admin_usage_stats() from public, anon;
grant execute on function public.my_status(), public.display_name_available(text),
  public.set_display_name(text), public.set_pref(text, jsonb),
  public.set_user_approved(uuid, boolean), public.my_usage_stats(),
  public.admin_usage_stats() to authenticated, service_role;
-- Checked on the sign-up screen, before an account exists.
grant execute on function public.display_name_available(text) to anon;
