-- Message threads and chats: who reads and writes a thread, the trace a
-- deletion leaves and who may delete, references, the length limit, direct
-- and group chats, read marks and unread counts per user.
begin;
select * from no_plan();

select tests.create_user('ann@example.com', 'Ann Owner') as ann \gset
select tests.create_user('bob@example.com', 'Bob Commenter') as bob \gset
select tests.create_user('cat@example.com', 'Cat Reader') as cat \gset
select tests.create_user('dan@example.com', 'Dan Stranger') as dan \gset

create function pg_temp.post_as(p_user uuid, p_anchor uuid, p_body text) returns uuid
language plpgsql as $$
declare
  v_id uuid;
begin
  perform tests.login(p_user);
  v_id := public.post_message(p_anchor, p_body);
  perform tests.logout();
  return v_id;
end
$$;
create function pg_temp.unread_of(p_user uuid, p_chat uuid) returns bigint
language plpgsql as $$
declare
  v_n bigint;
begin
  perform tests.login(p_user);
  select c.unread into v_n from public.list_my_chats(null, false) c where c.id = p_chat;
  perform tests.logout();
  return v_n;
end
$$;
create function pg_temp.badge_of(p_user uuid) returns bigint
language plpgsql as $$
declare
  v_n bigint;
begin
  perform tests.login(p_user);
  select b.cnt into v_n from public.nav_badges() b where b.key = 'chat_unread';
  perform tests.logout();
  return coalesce(v_n, 0);
end
$$;

-- A note Ann shares with Bob as commenter and with Cat as reader.
select tests.item(:'ann', 'note', 'Garden') as note \gset
select tests.item(:'ann', 'note', 'Seeds') as seeds \gset
insert into item_access (item_id, user_id, level) values
  (:'note', :'bob', 'commenter'), (:'note', :'cat', 'reader'), (:'seeds', :'bob', 'reader');

-- Who reads and who writes ------------------------------------------------------------------------
select pg_temp.post_as(:'ann', :'note', '  Water the <b>roses</b>  ') as m1 \gset
select pg_temp.post_as(:'bob', :'note', 'Done <script>alert(1)</script>') as m2 \gset

select tests.login(:'cat');
select results_eq(
  format('select author_name, body, deleted_at is null, attachments from list_messages(%L)', :'note'),
  $$values ('Ann Owner'::text, 'Water the <b>roses</b>'::text, true, '[]'::jsonb),
           ('Bob Commenter', 'Done <script>alert(1)</script>', true, '[]')$$,
  'a reader reads the thread oldest first, trimmed text kept as written');
select tests.logout();

select is(tests.try_as(:'cat', format('select post_message(%L, %L)', :'note', 'me too')), 'FORBIDDEN',
  'a reader cannot post');
select is(tests.try_as(:'dan', format('select * from list_messages(%L)', :'note')), 'NOT_FOUND',
  'someone without access cannot read the thread');
select is(tests.try_as(:'dan', format('select post_message(%L, %L)', :'note', 'hi')), 'NOT_FOUND',
  'nor post in it');
select is(tests.try_as(:'dan', format('select delete_message(%L)', :'m1')), 'NOT_FOUND',
  'nor delete from it');

-- Table reads (and so realtime delivery) follow the same rule.
select tests.login(:'dan');
select is_empty('select * from messages', 'the messages table shows a stranger nothing');
select tests.logout();
select tests.login(:'cat');
select is((select count(*) from messages where anchor_id = :'note'), 2::bigint, 'and shows a reader the thread');
select is_empty('select * from chat_reads', 'read marks are not readable directly');
select tests.logout();

-- The length limit and empty bodies.
select is(tests.try_as(:'bob', format('select post_message(%L, %L)', :'note', repeat('x', 100000))),
  'MESSAGE_TOO_LONG', 'a 100,000-character message is refused');
select is(tests.try_as(:'bob', format('select post_message(%L, %L)', :'note', repeat('é', 10000))),
  'ok', '10,000 characters fit, whatever their bytes');
select is(tests.try_as(:'bob', format('select post_message(%L, %L)', :'note', '   ' || repeat('y', 10000) || '   ')),
  'ok', 'surrounding blanks do not count');

-- References ------------------------------------------------------------------------------------
select pg_temp.post_as(:'bob', :'note', '') as m3 \gset
select is(tests.try_as(:'bob', format('select add_message_ref(%L, %L)', :'m3', :'seeds')), 'ok',
  'the author references an item they can see');
select is(tests.try_as(:'bob', format('select add_message_ref(%L, %L)', :'m3', :'seeds')), 'ok',
  'twice is once');
select is(tests.try_as(:'ann', format('select add_message_ref(%L, %L)', :'m3', :'note')), 'FORBIDDEN',
  'nobody else adds references to a message');
select tests.item(:'dan', 'note', 'Private') as private \gset
select is(tests.try_as(:'bob', format('select add_message_ref(%L, %L)', :'m3', :'private')), 'NOT_FOUND',
  'an item the author cannot see cannot be referenced');
select tests.login(:'ann');
select is((select attachments from list_messages(:'note') where id = :'m3'),
  format('[{"item_id": "%s", "title": "Seeds", "type": "note"}]', :'seeds')::jsonb,
  'the reference comes with the message, the body empty');
select tests.logout();
select tests.login(:'cat');
select is((select attachments from list_messages(:'note') where id = :'m3'), '[]'::jsonb,
  'a reader who cannot see the referenced item does not learn of it');
select tests.logout();

-- Deletion: the trace and who may delete -----------------------------------------------------------
select is(tests.try_as(:'bob', format('select delete_message(%L)', :'m1')), 'FORBIDDEN',
  'a commenter cannot delete another''s message');
select is(tests.try_as(:'bob', format('select delete_message(%L)', :'m3')), 'ok', 'but deletes their own');
select is(tests.try_as(:'ann', format('select delete_message(%L)', :'m2')), 'ok',
  'an owner of the anchor deletes anyone''s message');
select is(tests.try_as(:'ann', format('select delete_message(%L)', :'m2')), 'MESSAGE_DELETED',
  'a message is deleted once');
select is(tests.try_as(:'bob', format('select add_message_ref(%L, %L)', :'m3', :'seeds')), 'MESSAGE_DELETED',
  'a deleted message takes no references');
select tests.login(:'cat');
select results_eq(
  format('select id, author_name, body, deleted_at is not null, deleted_by_name, attachments
            from list_messages(%L) where id in (%L, %L) order by created_at', :'note', :'m2', :'m3'),
  format($$values (%L::uuid, 'Bob Commenter'::text, null::text, true, 'Ann Owner'::text, '[]'::jsonb),
                  (%L::uuid, 'Bob Commenter', null, true, 'Bob Commenter', '[]')$$, :'m2', :'m3'),
  'the trace keeps who wrote and who deleted; text and references are gone');
select tests.logout();
select is((select count(*) from message_refs where message_id = :'m3'), 0::bigint, 'the reference rows went too');
select is((select count(*) from activity_log where item_id = :'note' and opcode = 'message.deleted'), 2::bigint,
  'each deletion is in the journal');

-- A lost access ends reading at once.
update item_access set level = 'reader' where item_id = :'note' and user_id = :'bob';
select is(tests.try_as(:'bob', format('select post_message(%L, %L)', :'note', 'again')), 'FORBIDDEN',
  'lowered to reader, Bob can no longer post');
delete from item_access where item_id = :'note' and user_id = :'bob';
select is(tests.try_as(:'bob', format('select * from list_messages(%L)', :'note')), 'NOT_FOUND',
  'and without access he reads nothing');

-- Direct chats --------------------------------------------------------------------------------------
select tests.login(:'ann');
select create_chat('direct', null, :'bob') as direct \gset
select is(create_chat('direct', null, :'bob'), :'direct'::uuid, 'asking again answers the same direct chat');
select results_eq(format('select kind, title, other_name, other_accepted, unread from get_chat(%L)', :'direct'),
  $$values ('direct'::text, null::text, 'Bob Commenter'::text, false, 0::bigint)$$,
  'the starter sees the other user, not accepted yet');
select tests.logout();
select is(tests.try_as(:'ann', format('select create_chat(%L, null, %L)', 'direct', :'ann')), 'INVALID_ARGUMENT',
  'no direct chat with oneself');
select is(tests.try_as(:'ann', format('select create_chat(%L, null, %L)', 'secret', :'bob')), 'INVALID_ARGUMENT',
  'a chat is direct or group');
select is(tests.try_as(:'bob', format('select * from list_messages(%L)', :'direct')), 'NOT_FOUND',
  'the invited user reads nothing before joining');
select tests.login(:'bob');
select results_eq('select level from my_pending_offers()', $$values ('owner'::text)$$,
  'the invitation is an ownership offer');
select is(create_chat('direct', null, :'ann'), :'direct'::uuid, 'opening the chat from his side joins it');
select tests.logout();
select tests.login(:'ann');
select is((select other_accepted from get_chat(:'direct')), true, 'now the starter sees it accepted');
select tests.logout();

-- A direct chat stays between its pair: offered to a third user it is refused,
-- and the bundle it went in with; offered to the other of the pair it goes.
select tests.login(:'ann');
select results_eq(
  format('select item_id, ok, split_part(err, %L, 1) from share_apply(%L, %L, array[%L, %L]::uuid[]) order by ok, err',
         ':', :'cat', 'commenter', :'direct', :'seeds'),
  format('values (%L::uuid, false, %L), (%L::uuid, false, %L)', :'direct', 'DIRECT_CHAT', :'seeds', 'ROLLED_BACK'),
  'a direct chat is not offered to a third user, nor what was shared with it');
select results_eq(format('select ok from share_apply(%L, %L, array[%L]::uuid[])', :'bob', 'reader', :'direct'),
  $$values (true)$$, 'offering it to the other of the pair goes');
select tests.logout();
select is_empty(format('select 1 from access_offers where user_id = %L and item_id in (%L, %L)', :'cat', :'direct', :'seeds'),
  'Cat got no offer');

-- Unread counts per user ------------------------------------------------------------------------------
select pg_temp.post_as(:'ann', :'direct', 'hello') as d1 \gset
select pg_temp.post_as(:'ann', :'direct', 'are you there?') as d2 \gset
select results_eq(
  format('select pg_temp.unread_of(%L, %L), pg_temp.unread_of(%L, %L), pg_temp.badge_of(%L), pg_temp.badge_of(%L)',
         :'ann', :'direct', :'bob', :'direct', :'ann', :'bob'),
  $$values (0::bigint, 2::bigint, 0::bigint, 2::bigint)$$,
  'two unread for Bob, none for Ann, in the list and the badge');
select is(tests.try_as(:'bob', format('select mark_chat_read(%L)', :'direct')), 'ok', 'Bob reads the chat');
select pg_temp.post_as(:'bob', :'direct', 'yes') as d3 \gset
select pg_temp.post_as(:'ann', :'direct', 'good') as d4 \gset
select results_eq(
  format('select pg_temp.unread_of(%L, %L), pg_temp.unread_of(%L, %L)', :'ann', :'direct', :'bob', :'direct'),
  $$values (1::bigint, 1::bigint)$$, 'each counts only the other''s messages after their own mark');
select is(tests.try_as(:'ann', format('select delete_message(%L)', :'d4')), 'ok', 'Ann deletes her last message');
select is(pg_temp.unread_of(:'bob', :'direct'), 0::bigint, 'a deleted message is not unread');
select is(tests.try_as(:'bob', format('select mark_chat_read(%L)', :'note')), 'NOT_FOUND',
  'a read mark needs access');
select is(tests.try_as(:'ann', format('select mark_chat_read(%L)', :'note')), 'INVALID_ARGUMENT',
  'and a chat');

-- Group chats ----------------------------------------------------------------------------------------
select tests.login(:'ann');
select create_chat('group', '  Gardeners  ', null) as grp \gset
select results_eq(format('select kind, title, other_name, other_accepted from get_chat(%L)', :'grp'),
  $$values ('group'::text, 'Gardeners'::text, null::text, null::boolean)$$, 'a group chat has its title');
select tests.logout();
select tests.login(:'ann');
select results_eq(
  format('select id, shareable, reason from share_candidates(%L) where id in (%L, %L) order by shareable', 'chat', :'direct', :'grp'),
  format('values (%L::uuid, false, %L), (%L::uuid, true, null)', :'direct', 'direct_chat', :'grp'),
  'the share dialog lists a direct chat as one that cannot go, a group chat as one that can');
select results_eq(format('select shareable, reason from share_preview(%L)', :'direct'),
  $$values (false, 'direct_chat'::text)$$, 'and so does the direct chat''s own preview');
select tests.logout();
select is(tests.try_as(:'ann', format('select * from share_apply(%L, %L, array[%L]::uuid[])', :'cat', 'commenter', :'grp')),
  'ok', 'a group chat grows by sharing');
select is(tests.try_as(:'cat', format('select accept_offer(%L, %L)', :'grp', 'commenter')), 'ok', 'Cat joins');
select pg_temp.post_as(:'cat', :'grp', 'hi all') as g1 \gset
select is(pg_temp.unread_of(:'ann', :'grp'), 1::bigint, 'the creator has one unread');
select tests.login(:'cat');
select results_eq('select kind from list_my_chats(null, false) order by kind', $$values ('group'::text)$$,
  'Cat lists only the chats she is in');
select is_empty(format('select * from get_chat(%L)', :'direct'), 'and gets nothing for another pair''s chat');
select tests.logout();

-- Chats linked to a host, and hidden chats.
insert into relations (from_id, to_id, kind) values (:'grp', :'seeds', 'connected');
select tests.login(:'ann');
select results_eq(format('select id from list_my_chats(%L, false)', :'seeds'), format('values (%L::uuid)', :'grp'),
  'with a host, only the chats linked to it');
select tests.logout();
insert into hidden_items (user_id, item_id) values (:'ann', :'grp');
select tests.login(:'ann');
select results_eq('select count(*) from list_my_chats(null, false)', 'values (1::bigint)', 'a hidden chat is left out');
select results_eq('select count(*) from list_my_chats(null, true)', 'values (2::bigint)', 'unless all are asked for');
select tests.logout();

select * from finish();
rollback;
