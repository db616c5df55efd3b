-- The trash after giving up ownership: listing with the days left, restoring,
-- deleting for good, expiry; and the journal of what happened to one's items.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('una@example.com', 'Una Coowner') as una \gset
select tests.create_user('rita@example.com', 'Rita Reader') as rita \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

-- Every row anywhere that names the item.
create function pg_temp.traces(p_item uuid) returns table (tbl text, n bigint)
language sql as $$
  select 'items', count(*) from items where id = p_item
  union all select 'item_access', count(*) from item_access where item_id = p_item
  union all select 'relations', count(*) from relations where p_item in (from_id, to_id)
  union all select 'task_details', count(*) from task_details where item_id = p_item
  union all select 'file_details', count(*) from file_details where item_id = p_item
  union all select 'file_variants', count(*) from file_variants where item_id = p_item
  union all select 'item_seen', count(*) from item_seen where item_id = p_item
  union all select 'hidden_items', count(*) from hidden_items where item_id = p_item
  union all select 'messages', count(*) from messages where anchor_id = p_item
  union all select 'message_refs', count(*) from message_refs where item_id = p_item
  union all select 'activity_log', count(*) from activity_log where item_id = p_item
$$;

-- A task full of connections (a file in it, a note attached, messages, marks),
-- shared with a reader, and an item two owners hold.
select tests.item(:'olga', 'task', 'Renovate') as task \gset
select tests.item(:'olga', 'project', 'House') as project \gset
select tests.item(:'olga', 'file', 'Plan.pdf') as file \gset
select tests.item(:'olga', 'note', 'Shared ownership') as coowned \gset
insert into task_details (item_id, status) values (:'task', 'todo');
insert into file_details (item_id, storage_path) values (:'file', 'olga/plan-head.pdf');
insert into file_variants (item_id, ordinal, storage_path, mime, size_bytes) values
  (:'file', 1, 'olga/plan-v1.pdf', 'application/pdf', 10);
insert into relations (from_id, to_id, kind) values
  (:'task', :'project', 'belongs_to'), (:'file', :'task', 'attached_to');
insert into item_access (item_id, user_id, level) values
  (:'task', :'rita', 'reader'), (:'coowned', :'una', 'owner'), (:'coowned', :'rita', 'reader');
with m as (insert into messages (anchor_id, author_id, body) values (:'task', :'rita', 'Which colour?') returning id)
insert into message_refs (message_id, item_id) select m.id, :'file'::uuid from m;
insert into item_seen (user_id, item_id, seen_version) values (:'rita', :'task', 1);
insert into hidden_items (user_id, item_id) values (:'rita', :'task');
insert into activity_log (item_id, actor_id, opcode) values (:'task', :'olga', 'item.created');

-- Into the trash and back ------------------------------------------------------------------------
select is(tests.try_as_state(:'olga', format('select renounce_owner(%L)', :'task')), 'ok', 'the sole owner gives the task up');
select tests.login(:'olga');
select results_eq('select title, type, days_left from list_trash()',
  $$values ('Renovate'::text, 'task'::text, 30)$$, 'it is in her trash with 30 days left');
select tests.logout();
select tests.login(:'rita');
select is_empty('select * from list_trash()', 'a reader of the item has nothing in her trash');
select tests.logout();

-- Nobody but the renouncer reaches it, and an unapproved account nothing at all.
create temp table refusals (who text, call text, expected text);
insert into refusals values
  ('rita', 'reactivate_owner', 'P0002 NOT_IN_TRASH'), ('rita', 'finalize_renounce', 'P0002 NOT_IN_TRASH'),
  ('sam', 'reactivate_owner', 'P0002 NOT_IN_TRASH'), ('sam', 'finalize_renounce', 'P0002 NOT_IN_TRASH'),
  ('waiting', 'reactivate_owner', '42501 NOT_APPROVED'), ('waiting', 'finalize_renounce', '42501 NOT_APPROVED');
select results_eq(
  format($$select who, call, tests.try_as_state(case who when 'rita' then %L when 'sam' then %L else %L end::uuid,
                                            format('select %%s(%%L)', call, %L))
             from refusals order by who, call$$, :'rita', :'sam', :'waiting', :'task'),
  'select who, call, expected from refusals order by who, call',
  'another user cannot restore or delete the item: not in their trash; an unapproved account is refused');
select results_eq(
  format($$values (tests.try_as_state(%L, 'select * from list_trash()')),
                  (tests.try_as_state(%L, 'select * from activity_feed(100)'))$$, :'waiting', :'waiting'),
  $$values ('42501 NOT_APPROVED'::text), ('42501 NOT_APPROVED')$$,
  'an unapproved account reads neither the trash nor the journal');
select tests.login_anon();
select throws_ok(call, '42501', null, format('anon: %s', split_part(call, '(', 1))) from unnest(array[
  'select * from list_trash()', format('select reactivate_owner(%L)', :'task'),
  format('select finalize_renounce(%L)', :'task'), 'select * from activity_feed(10)']) as call;
select tests.logout();
select is((select trashed_at is not null from items where id = :'task'), true, 'the refused calls changed nothing');

select is(tests.try_as_state(:'olga', format('select reactivate_owner(%L)', :'task')), 'ok', 'she restores it');
select is(tests.try_as_state(:'olga', format('select reactivate_owner(%L)', :'task')), 'P0002 NOT_IN_TRASH',
  'restoring twice is refused: it is no longer in the trash');
select is((select (trashed_at is null) from items where id = :'task'), true, 'the item is live again');
select tests.login(:'rita');
select isnt_empty(format('select * from get_item(%L)', :'task'), 'its reader sees it again');
select tests.logout();
select results_eq(format('select tbl, n from pg_temp.traces(%L) order by tbl', :'task'),
  $$values ('activity_log'::text, 1::bigint), ('file_details', 0), ('file_variants', 0), ('hidden_items', 1),
           ('item_access', 2), ('item_seen', 1), ('items', 1), ('message_refs', 0), ('messages', 1),
           ('relations', 2), ('task_details', 1)$$,
  'it comes back with its links, messages and marks');

-- Co-owners ---------------------------------------------------------------------------------------
select is(tests.try_as_state(:'olga', format('select renounce_owner(%L)', :'coowned')), 'ok', 'one co-owner gives a note up');
select tests.login(:'olga');
select results_eq('select title from list_trash()', $$values ('Shared ownership'::text)$$,
  'it is in her trash');
select tests.logout();
select is(tests.try_as_state(:'olga', format('select finalize_renounce(%L)', :'coowned')), 'ok',
  'and she deletes it from there');
select results_eq(format('select user_id, level from item_access where item_id = %L order by level', :'coowned'),
  format($$values (%L::uuid, 'owner'::text), (%L::uuid, 'reader'::text)$$, :'una', :'rita'),
  'the other owner keeps the note, and its reader keeps reading it; only her own row went');
select tests.login(:'olga');
select is_empty('select * from list_trash()', 'her trash is empty again');
select tests.logout();

-- Deleting for good ------------------------------------------------------------------------------
select is(tests.try_as_state(:'olga', format('select renounce_owner(%L)', :'task')), 'ok', 'the task goes to the trash again');
select is(tests.try_as_state(:'olga', format('select renounce_owner(%L)', :'file')), 'ok', 'and so does the file');
select is(tests.try_as_state(:'olga', format('select finalize_renounce(%L)', :'task')), 'ok', 'she deletes the task for good');
select is(tests.try_as_state(:'olga', format('select finalize_renounce(%L)', :'file')), 'ok', 'and the file');
select results_eq(format('select tbl, n from pg_temp.traces(%L) where n > 0', :'task'), 'select null::text, null::bigint where false',
  'no row anywhere names the task any more');
select results_eq(format('select tbl, n from pg_temp.traces(%L) where n > 0', :'file'), 'select null::text, null::bigint where false',
  'nor the file');
select ok(exists (select 1 from items where id = :'project'), 'the project it was in stays');
select results_eq('select bucket, path from app.storage_purge order by path',
  $$values ('files'::text, 'olga/plan-head.pdf'::text), ('files', 'olga/plan-v1.pdf')$$,
  'the file''s stored objects wait for removal');
select is(tests.try_as_state(:'olga', format('select finalize_renounce(%L)', :'task')), 'P0002 NOT_IN_TRASH',
  'deleting it twice is refused');

-- Days left and expiry ----------------------------------------------------------------------------
-- Time moves by dating the renounce back.
select tests.item(:'olga', 'note', title) from (values ('Fresh'), ('Ten days'), ('Last day'), ('Expired'),
  ('Expired, kept')) v(title);
insert into item_access (item_id, user_id, level) select id, :'una', 'owner' from items where title = 'Expired, kept';
select is(tests.try_as_state(:'olga', format('select renounce_owner(id) from items where title in (%L, %L, %L, %L, %L)',
  'Fresh', 'Ten days', 'Last day', 'Expired', 'Expired, kept')), 'ok', 'five notes go to the trash');
update item_access a set renounced_at = now() - v.ago
  from items i, (values ('Ten days', interval '10 days'), ('Last day', interval '29 days 12 hours'),
                        ('Expired', interval '30 days 1 second'), ('Expired, kept', interval '31 days')) v(title, ago)
 where i.id = a.item_id and i.title = v.title and a.user_id = :'olga';
select tests.login(:'olga');
select results_eq('select title, days_left from list_trash() order by days_left desc',
  $$values ('Fresh'::text, 30), ('Ten days', 20), ('Last day', 1)$$,
  'days left count started days; expired items are no longer listed');
select tests.logout();
select id as expired from items where title = 'Expired' \gset
select is(tests.try_as_state(:'olga', format('select reactivate_owner(%L)', :'expired')),
  'P0002 NOT_IN_TRASH', 'an expired item cannot be restored');
select is(app.expire_trash(), 1, 'expiry deletes the one item no owner is left for');
select results_eq('select title from items where title in (''Fresh'', ''Ten days'', ''Last day'', ''Expired'', ''Expired, kept'') order by title',
  $$values ('Expired, kept'::text), ('Fresh'), ('Last day'), ('Ten days')$$,
  'the others stay');
select results_eq($$select a.user_id from item_access a join items i on i.id = a.item_id where i.title = 'Expired, kept'$$,
  format('values (%L::uuid)', :'una'), 'the co-owner keeps the item whose renounce expired');
select is(app.expire_trash(), 0, 'a second run finds nothing to do');
select ok(not has_function_privilege('authenticated', 'app.expire_trash(integer)', 'execute'),
  'expiry is not for clients to call');

-- The scheduler runs the expiry, where the server has one.
select case when exists (select 1 from pg_extension where extname = 'pg_cron')
  then is((select count(*) from cron.job where jobname = 'expire-trash' and command like '%app.expire_trash()%'), 1::bigint,
          'the expiry is scheduled once')
  else skip('the server has no scheduler loaded') end;

-- The journal -------------------------------------------------------------------------------------
select tests.item(:'olga', 'note', 'Diary') as diary \gset
select tests.item(:'olga', 'note', 'Gone') as gone \gset
select tests.item(:'sam', 'note', 'Sam''s') as sams \gset
insert into item_access (item_id, user_id, level) values (:'diary', :'rita', 'reader');
insert into activity_log (item_id, actor_id, opcode, created_at) values
  (:'diary', :'olga', 'item.created', now() - interval '3 hours'),
  (:'diary', :'rita', 'message.posted', now() - interval '1 hour'),
  (:'diary', null, 'item.updated', now() - interval '2 hours'),
  (:'gone', :'olga', 'item.created', now() - interval '30 minutes'),
  (:'sams', :'sam', 'item.created', now());
select is(tests.try_as_state(:'olga', format('select renounce_owner(%L)', :'gone')), 'ok', 'one note goes to the trash');
select tests.login(:'olga');
select results_eq('select item_title, item_type, opcode, actor_email from activity_feed(100)',
  $$values ('Diary'::text, 'note'::text, 'message.posted'::text, 'rita@example.com'::text),
           ('Diary', 'note', 'item.updated', null),
           ('Diary', 'note', 'item.created', 'olga@example.com')$$,
  'newest first, for her own items only: nothing of a trashed item or of someone else''s');
select results_eq('select opcode from activity_feed(1)', $$values ('message.posted'::text)$$, 'the limit holds');
select tests.logout();
select tests.login(:'sam');
select results_eq('select item_title from activity_feed(100)', $$values ('Sam''s'::text)$$,
  'another user sees only his own items');
select tests.logout();

select * from finish();
rollback;
