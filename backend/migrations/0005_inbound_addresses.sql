-- Sender addresses for mail capture: the user adds and removes their own, at
-- most ten, each with a plain syntax check. The rows are read straight from
-- the table (own rows only, see its policy); writes go through these two.

create or replace function app.clean_email(p_email text) returns text
language sql immutable
set search_path = ''
as $$
  select btrim(coalesce(p_email, ''), E' \t\r\n')
$$;

-- Something, "@", something, ".", something; no white space and no second "@".
create or replace function app.email_syntax_ok(p_email text) returns boolean
language sql immutable
set search_path = ''
as $$
  select coalesce(p_email ~ '^[^\s@]+@[^\s@]+\.[^\s@]+$', false)
$$;

create or replace function public.add_inbound_address(p_email text) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_email text := app.clean_email(p_email);
begin
  if not app.email_syntax_ok(v_email) then
    raise exception 'INVALID_EMAIL: not a valid e-mail address' using errcode = '22023';
  end if;
  -- The profile row serialises a user's concurrent adds, so two of them
  -- cannot both see nine addresses and end with eleven.
  perform 1 from public.profiles where id = v_uid for update;
  if exists (select 1 from public.user_inbound_address
              where user_id = v_uid and lower(email) = lower(v_email)) then
    raise exception 'ALREADY_ADDED: this address is already in your list' using errcode = '23505';
  end if;
  if (select count(*) from public.user_inbound_address where user_id = v_uid) >= 10 then
    raise exception 'LIMIT_REACHED: at most 10 sender addresses' using errcode = 'P0001';
  end if;
  begin
    -- Clock time, not the transaction's: the list is ordered by it.
    insert into public.user_inbound_address (user_id, email, created_at)
    values (v_uid, v_email, clock_timestamp());
  exception when unique_violation then
    -- Mail from an address is captured for one account only.
    raise exception 'ADDRESS_TAKEN: this address is registered by another account' using errcode = '23505';
  end;
  perform app.touch(v_uid);
end
$$;

create or replace function public.remove_inbound_address(p_email text) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  delete from public.user_inbound_address
   where user_id = v_uid and lower(email) = lower(app.clean_email(p_email));
  if not found then
    raise exception 'NOT_FOUND: no such address in your list' using errcode = 'P0002';
  end if;
  perform app.touch(v_uid);
end
$$;

revoke all on function app.clean_email(text), app.email_syntax_ok(text) from public;
revoke all on function public.add_inbound_address(text), public.remove_inbound_address(text) from public, anon;
grant execute on function public.add_inbound_address(text), public.remove_inbound_address(text)
  to authenticated, service_role;
