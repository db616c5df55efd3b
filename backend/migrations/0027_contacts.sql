-- Contacts: person cards kept as items of type contact with their details,
-- linked to an account or not; and what the caller has to do with another
-- user (their footprint).

-- Trimmed, non-empty parts of a list, in their order, at most 50 of 320
-- characters each.
create or replace function app.clean_list(p_list text[], p_what text) returns text[]
language plpgsql immutable
set search_path = ''
as $$
declare
  v_out text[];
begin
  select coalesce(array_agg(btrim(x) order by n), '{}') into v_out
    from unnest(coalesce(p_list, '{}')) with ordinality u (x, n)
   where btrim(x) <> '';
  if cardinality(v_out) > 50 then
    raise exception 'INVALID_ARGUMENT: at most 50 % per contact', p_what using errcode = '22023';
  end if;
  if exists (select 1 from unnest(v_out) x where length(x) > 320) then
    raise exception 'INVALID_ARGUMENT: one of the % is longer than 320 characters', p_what using errcode = '22023';
  end if;
  return v_out;
end
$$;

create or replace function app.check_short_text(p_text text, p_what text) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
  if length(p_text) > 300 then
    raise exception 'INVALID_ARGUMENT: the % is longer than 300 characters', p_what using errcode = '22023';
  end if;
end
$$;

-- The contact the caller holds at p_min at least; anything else is refused.
create or replace function app.require_contact(p_item uuid, p_user uuid, p_min text) returns void
language plpgsql stable security definer
set search_path = ''
as $$
begin
  perform app.require_level(p_item, p_user, p_min);
  if app.type_of(p_item) is distinct from 'contact' then
    raise exception 'INVALID_TYPE: this item is not a contact' using errcode = '22023';
  end if;
end
$$;

create or replace function public.create_contact(p_title text, p_emails text[], p_phones text[], p_birthday date,
                                                  p_company text, p_position text)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_emails text[] := app.clean_list(p_emails, 'e-mails');
  v_phones text[] := app.clean_list(p_phones, 'phones');
  v_id uuid;
begin
  perform app.check_short_text(p_company, 'company');
  perform app.check_short_text(p_position, 'position');
  v_id := app.new_item(v_uid, 'contact', btrim(coalesce(p_title, '')));
  update public.contact_details
     set emails = v_emails, phones = v_phones, birthday = p_birthday,
         company = nullif(p_company, ''), position = nullif(p_position, '')
   where item_id = v_id;
  return v_id;
end
$$;

-- Partial update as update_item: null leaves a field, p_clear names the
-- fields to empty; a stale version is refused.
create or replace function public.update_contact(p_id uuid, p_expected_version integer, p_title text, p_emails text[],
                                                  p_phones text[], p_birthday date, p_company text, p_position text,
                                                  p_clear text[] default null)
returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_clear text[] := coalesce(p_clear, '{}');
  v_version integer;
begin
  perform app.require_contact(p_id, v_uid, 'editor');
  if exists (select 1 from unnest(v_clear) c where c not in ('birthday', 'company', 'position')) then
    raise exception 'INVALID_ARGUMENT: only birthday, company and position can be cleared' using errcode = '22023';
  end if;
  perform app.check_short_text(p_company, 'company');
  perform app.check_short_text(p_position, 'position');
  select i.version into v_version from public.items i where i.id = p_id for update;
  if p_expected_version is not null and p_expected_version <> v_version then
    raise exception 'STALE_VERSION: expected version %, the item is at version %', p_expected_version, v_version
      using errcode = 'P0001';
  end if;

  perform app.ensure_type_rows(p_id);
  update public.contact_details d
     set emails = case when p_emails is null then d.emails else app.clean_list(p_emails, 'e-mails') end,
         phones = case when p_phones is null then d.phones else app.clean_list(p_phones, 'phones') end,
         birthday = case when 'birthday' = any (v_clear) then null else coalesce(p_birthday, d.birthday) end,
         company = case when 'company' = any (v_clear) then null else coalesce(p_company, d.company) end,
         position = case when 'position' = any (v_clear) then null else coalesce(p_position, d.position) end
   where d.item_id = p_id;
  update public.items i
     set title = case when p_title is null then i.title else app.title_or_untitled(p_title, v_uid) end,
         version = i.version + 1, updated_at = now(), updated_by = v_uid
   where i.id = p_id
   returning i.version into v_version;

  perform app.log(p_id, v_uid, 'item.updated');
  perform app.mark_seen(p_id, v_uid);
  perform app.touch(v_uid);
  return v_version;
end
$$;

-- Cards are items from the start; this only makes sure the card is one the
-- caller can see and that its detail row exists, before it is linked.
create or replace function public.ensure_contact_item(p_cd uuid)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_contact(p_cd, v_uid, 'reader');
  perform app.ensure_type_rows(p_cd);
  return p_cd;
end
$$;

create or replace function public.get_person(p_cd uuid)
returns table (id uuid, name text, emails text[], phones text[], company text, "position" text, birthday date,
               linked_user_id uuid, handle text, item_id uuid, is_me boolean)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_contact(p_cd, v_uid, 'reader');
  return query
  select i.id, i.title, coalesce(d.emails, '{}'), coalesce(d.phones, '{}'), d.company, d.position, d.birthday,
         d.linked_user_id, p.display_name, i.id, coalesce(d.linked_user_id = v_uid, false)
    from public.items i
    left join public.contact_details d on d.item_id = i.id
    left join public.profiles p on p.id = d.linked_user_id
   where i.id = p_cd;
end
$$;

-- Links the card to an account, or unlinks it with a null user. Only approved
-- accounts (and the caller's own) can be named, as elsewhere a user is seen.
create or replace function public.link_contact_account(p_contact uuid, p_user uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_contact(p_contact, v_uid, 'editor');
  if p_user is not null and not exists (select 1 from public.profiles p
                                         where p.id = p_user and (p.approved or p.id = v_uid)) then
    raise exception 'NOT_FOUND: no such user' using errcode = 'P0002';
  end if;
  perform app.ensure_type_rows(p_contact);
  update public.contact_details set linked_user_id = p_user where item_id = p_contact;
  perform app.log(p_contact, v_uid, case when p_user is null then 'contact.unlinked' else 'contact.linked' end,
                  case when p_user is null then null else jsonb_build_object('user', p_user) end);
  perform app.touch(v_uid);
end
$$;

-- The caller's contacts as section rows, with the account each is linked to.
create or replace function public.list_my_contacts(p_show_all boolean default false)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text, is_orphan boolean,
               parents jsonb, rel_kind text, rel_dir text, linked_user_id uuid, handle text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select t.id, t.title, t.item_type, t.created_at, t.my_level, t.is_orphan, t.parents, t.rel_kind, t.rel_dir,
         d.linked_user_id, p.display_name
    from app.tree_rows(v_uid, array['contact', 'contact_folder'], array['contact_folder'], null,
                       coalesce(p_show_all, false)) t
    left join public.contact_details d on d.item_id = t.id
    left join public.profiles p on p.id = d.linked_user_id
   where t.item_type = 'contact';
end
$$;

-- What the caller has to do with another user: the chats both are in, the
-- caller's cards linked to that account, and the items either has shared with
-- the other (level and state as the recipient holds them).
create or replace function public.user_footprint(p_user uuid)
returns table (kind text, item_id uuid, title text, item_type text, level text, state text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  if p_user is null or not exists (select 1 from public.profiles p
                                    where p.id = p_user and (p.approved or p.id = v_uid)) then
    raise exception 'NOT_FOUND: no such user' using errcode = 'P0002';
  end if;
  return query
  select 'chat', i.id, i.title, i.type, a.level, 'granted'
    from public.item_access a
    join public.items i on i.id = a.item_id and i.type = 'chat' and i.trashed_at is null
   where a.user_id = v_uid and a.renounced_at is null and p_user <> v_uid
     and exists (select 1 from public.item_access b
                  where b.item_id = a.item_id and b.user_id = p_user and b.renounced_at is null)
  union all
  select 'card', i.id, i.title, i.type, a.level, 'granted'
    from public.contact_details d
    join public.items i on i.id = d.item_id and i.trashed_at is null
    join public.item_access a on a.item_id = i.id and a.user_id = v_uid and a.renounced_at is null
   where d.linked_user_id = p_user
  union all
  select 'shared', s.item_id, s.title, s.item_type, s.level, s.state
    from public.items_shared_with(p_user) s
   where p_user <> v_uid and s.item_type <> 'chat'
  order by 1, 3, 2;
end
$$;

revoke all on function app.clean_list(text[], text), app.check_short_text(text, text),
  app.require_contact(uuid, uuid, text) from public;

do $$
declare
  f text;
begin
  foreach f in array array[
    'create_contact(text, text[], text[], date, text, text)',
    'update_contact(uuid, integer, text, text[], text[], date, text, text, text[])',
    'ensure_contact_item(uuid)', 'get_person(uuid)', 'link_contact_account(uuid, uuid)',
    'list_my_contacts(boolean)', 'user_footprint(uuid)']
  loop
    execute format('revoke all on function public.%s from public, anon', f);
    execute format('grant execute on function public.%s to authenticated', f);
  end loop;
end
$$;
