-- Message threads (every item's comments, and the conversation of a chat
-- item), direct and group chats, read marks and unread counts.
--
-- Whoever can see the anchor reads its thread; commenters, editors and
-- owners write in it. A message is plain text of at most 10,000 characters.
-- Deleting keeps the row as a trace (who wrote it, who deleted it, when);
-- the text and references go. The author or an owner of the anchor deletes.

create or replace function app.message_max_chars() returns integer
language sql immutable
set search_path = ''
as $$ select 10000 $$;

-- The caller's level on a thread's anchor; refuses a thread the caller
-- cannot see as if it did not exist.
create or replace function app.require_thread(p_anchor uuid, p_user uuid, p_write boolean) returns text
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_level text := app.item_level(p_anchor, p_user);
begin
  if v_level is null then
    raise exception 'NOT_FOUND: no such item' using errcode = 'P0002';
  end if;
  if p_write and app.level_rank(v_level) < app.level_rank('commenter') then
    raise exception 'FORBIDDEN: readers cannot write here; ask an owner for the commenter level'
      using errcode = '42501';
  end if;
  return v_level;
end
$$;

-- Messages of others after the user's read mark; deleted ones do not count.
create or replace function app.chat_unread(p_chat uuid, p_user uuid) returns bigint
language sql stable security definer
set search_path = ''
as $$
  select count(*) from public.messages m
   where m.anchor_id = p_chat and m.deleted_at is null
     and m.author_id is distinct from p_user
     and m.created_at > coalesce((select r.last_read_at from public.chat_reads r
                                   where r.chat_id = p_chat and r.user_id = p_user), '-infinity')
$$;

-- Threads ---------------------------------------------------------------------------------------

create or replace function public.list_messages(p_anchor uuid)
returns table (id uuid, author_id uuid, author_name text, body text, created_at timestamptz,
               edited_at timestamptz, deleted_at timestamptz, deleted_by_name text, attachments jsonb)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_thread(p_anchor, v_uid, false);
  return query
  select m.id, m.author_id, pa.display_name, m.body, m.created_at, m.edited_at, m.deleted_at,
         pd.display_name,
         coalesce((select jsonb_agg(jsonb_build_object('item_id', i.id, 'title', i.title, 'type', i.type)
                                    order by r.created_at, r.item_id)
                     from public.message_refs r join public.items i on i.id = r.item_id
                    where r.message_id = m.id and app.item_level(r.item_id, v_uid) is not null),
                  '[]'::jsonb)
    from public.messages m
    left join public.profiles pa on pa.id = m.author_id
    left join public.profiles pd on pd.id = m.deleted_by
   where m.anchor_id = p_anchor
   order by m.created_at, m.id;
end
$$;

create or replace function public.post_message(p_anchor uuid, p_body text)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_body text := coalesce(regexp_replace(p_body, '^\s+|\s+$', '', 'g'), '');
  v_id uuid;
begin
  perform app.require_thread(p_anchor, v_uid, true);
  if char_length(v_body) > app.message_max_chars() then
    raise exception 'MESSAGE_TOO_LONG: a message holds at most % characters', app.message_max_chars()
      using errcode = '22001';
  end if;
  -- The moment of writing, not of the transaction: read marks compare with it.
  insert into public.messages (anchor_id, author_id, body, created_at)
  values (p_anchor, v_uid, v_body, clock_timestamp())
  returning id into v_id;
  perform app.log(p_anchor, v_uid, 'message.posted');
  perform app.touch(v_uid);
  return v_id;
end
$$;

-- References are added by the author right after posting. The message row is
-- touched so that open threads, which re-read on every change of a message,
-- see the reference too.
create or replace function public.add_message_ref(p_message uuid, p_item uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_msg public.messages;
begin
  select * into v_msg from public.messages where id = p_message for update;
  if not found or app.item_level(v_msg.anchor_id, v_uid) is null then
    raise exception 'NOT_FOUND: no such message' using errcode = 'P0002';
  end if;
  if v_msg.author_id is distinct from v_uid then
    raise exception 'FORBIDDEN: only the author adds references to a message' using errcode = '42501';
  end if;
  if v_msg.deleted_at is not null then
    raise exception 'MESSAGE_DELETED: this message was deleted' using errcode = '42501';
  end if;
  perform app.require_thread(v_msg.anchor_id, v_uid, true);
  if app.item_level(p_item, v_uid) is null then
    raise exception 'NOT_FOUND: no such item to reference' using errcode = 'P0002';
  end if;
  insert into public.message_refs (message_id, item_id) values (p_message, p_item)
  on conflict do nothing;
  update public.messages set body = body where id = p_message;
end
$$;

create or replace function public.delete_message(p_id uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_msg public.messages;
  v_level text;
begin
  select * into v_msg from public.messages where id = p_id for update;
  v_level := case when found then app.item_level(v_msg.anchor_id, v_uid) end;
  if v_level is null then
    raise exception 'NOT_FOUND: no such message' using errcode = 'P0002';
  end if;
  if v_msg.deleted_at is not null then
    raise exception 'MESSAGE_DELETED: this message was deleted already' using errcode = '42501';
  end if;
  if v_msg.author_id is distinct from v_uid and v_level <> 'owner' then
    raise exception 'FORBIDDEN: only the author or an owner of the item deletes a message'
      using errcode = '42501';
  end if;
  delete from public.message_refs where message_id = p_id;
  update public.messages set body = null, deleted_at = now(), deleted_by = v_uid where id = p_id;
  perform app.log(v_msg.anchor_id, v_uid, 'message.deleted');
  perform app.touch(v_uid);
end
$$;

-- Chats -----------------------------------------------------------------------------------------

create or replace function app.chat_summary(p_chat uuid, p_user uuid)
returns table (id uuid, kind text, title text, other_name text, other_accepted boolean, unread bigint)
language sql stable security definer
set search_path = ''
as $$
  select i.id, c.kind,
         case when c.kind = 'group' then i.title end,
         p.display_name,
         case when c.kind = 'direct' then exists (
           select 1 from public.item_access a
            where a.item_id = i.id and a.user_id = o.other and a.renounced_at is null) end,
         app.chat_unread(i.id, p_user)
    from public.items i
    join public.chat_details c on c.item_id = i.id
    cross join lateral (select case when c.kind = 'direct' then
                                 case when c.user_a = p_user then c.user_b else c.user_a end end as other) o
    left join public.profiles p on p.id = o.other
   where i.id = p_chat
$$;

create or replace function public.get_chat(p_id uuid)
returns table (id uuid, kind text, title text, other_name text, other_accepted boolean, unread bigint)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  if app.item_level(p_id, v_uid) is null then
    return;
  end if;
  return query select * from app.chat_summary(p_id, v_uid);
end
$$;

-- The caller's chats; with a host, those linked to it. Hidden chats only
-- when asked for.
create or replace function public.list_my_chats(p_host uuid default null, p_show_all boolean default false)
returns table (id uuid, kind text, title text, other_name text, other_accepted boolean, unread bigint)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  if p_host is not null and app.item_level(p_host, v_uid) is null then
    raise exception 'NOT_FOUND: no such item' using errcode = 'P0002';
  end if;
  return query
  select s.*
    from public.item_access a
    join public.items i on i.id = a.item_id and i.trashed_at is null
    cross join lateral app.chat_summary(a.item_id, v_uid) s
   where a.user_id = v_uid and a.item_type = 'chat' and a.renounced_at is null
     and (coalesce(p_show_all, false) or not app.is_hidden(a.item_id, v_uid))
     and (p_host is null or exists (
           select 1 from public.relations r
            where (r.from_id = p_host and r.to_id = a.item_id) or (r.to_id = p_host and r.from_id = a.item_id)))
   order by i.created_at, i.id;
end
$$;

create or replace function public.mark_chat_read(p_chat uuid)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_thread(p_chat, v_uid, false);
  if app.type_of(p_chat) <> 'chat' then
    raise exception 'INVALID_ARGUMENT: this item is not a chat' using errcode = '22023';
  end if;
  insert into public.chat_reads (chat_id, user_id, last_read_at) values (p_chat, v_uid, clock_timestamp())
  on conflict (chat_id, user_id) do update
    set last_read_at = greatest(public.chat_reads.last_read_at, excluded.last_read_at);
end
$$;

-- A group chat starts with its creator and grows by sharing. A direct chat
-- is one per pair of users: asking again answers the same chat, and the one
-- invited joins by asking too, or by accepting the chat's ownership offer.
create or replace function public.create_chat(p_kind text, p_title text default null, p_other uuid default null)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_id uuid;
  v_bundle uuid := gen_random_uuid();
  v_offer public.access_offers;
begin
  if p_kind = 'group' then
    v_id := app.new_item(v_uid, 'chat', nullif(btrim(coalesce(p_title, '')), ''));
    return v_id;
  end if;
  if p_kind is distinct from 'direct' then
    raise exception 'INVALID_ARGUMENT: a chat is "direct" or "group"' using errcode = '22023';
  end if;
  if p_other is null or not app.is_approved(p_other) then
    raise exception 'NOT_FOUND: no such user' using errcode = 'P0002';
  end if;
  if p_other = v_uid then
    raise exception 'INVALID_ARGUMENT: a direct chat needs another user' using errcode = '22023';
  end if;

  select c.item_id into v_id from public.chat_details c
   where c.kind = 'direct' and c.user_a = least(v_uid, p_other) and c.user_b = greatest(v_uid, p_other);
  if v_id is not null then
    if app.item_level(v_id, v_uid) is not null then
      return v_id;
    end if;
    select * into v_offer from public.access_offers o where o.item_id = v_id and o.user_id = v_uid;
    if found and app.offer_stands(v_offer) and app.accept_bundle(v_uid, v_offer.bundle, v_id, true) > 0 then
      perform app.touch(v_uid);
      return v_id;
    end if;
    raise exception 'CHAT_IN_TRASH: your chat with this user is in the trash; restore it from there'
      using errcode = '55000';
  end if;

  if app.intake_answer(app.intake_rule(p_other, v_uid), 'owner') = 'decline' then
    raise exception 'UNREACHABLE: this user does not take chats from you' using errcode = '42501';
  end if;
  v_id := app.new_item(v_uid, 'chat', null);
  update public.chat_details
     set kind = 'direct', user_a = least(v_uid, p_other), user_b = greatest(v_uid, p_other)
   where item_id = v_id;
  insert into public.access_offers (item_id, user_id, level, offered_by, bundle)
  values (v_id, p_other, 'owner', v_uid, v_bundle);
  perform app.log(v_id, v_uid, 'access.offered', jsonb_build_object('to', p_other, 'level', 'owner'));
  perform app.apply_intake(p_other, v_uid, v_bundle);
  return v_id;
end
$$;

revoke all on function app.message_max_chars(), app.require_thread(uuid, uuid, boolean),
  app.chat_unread(uuid, uuid), app.chat_summary(uuid, uuid) from public;

revoke all on function public.list_messages(uuid), public.post_message(uuid, text),
  public.add_message_ref(uuid, uuid), public.delete_message(uuid), public.get_chat(uuid),
  public.list_my_chats(uuid, boolean), public.mark_chat_read(uuid), public.create_chat(text, text, uuid)
  from public, anon;
grant execute on function public.list_messages(uuid), public.post_message(uuid, text),
  public.add_message_ref(uuid, uuid), public.delete_message(uuid), public.get_chat(uuid),
  public.list_my_chats(uuid, boolean), public.mark_chat_read(uuid), public.create_chat(text, text, uuid)
  to authenticated, service_role;
