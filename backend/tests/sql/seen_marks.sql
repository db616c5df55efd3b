-- Seen marks and the polled sets: changed, commented and important items.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('una@example.com', 'Una User') as una \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

-- Changed items ----------------------------------------------------------------------------------
-- Olga's notes shared with Una two days ago, in every state that matters.
-- Ages are in hours before now; seen_version null means Una never opened it.
create temp table changed_cases (
  title text, version int, updated_by text, updated_hours int, seen_version int,
  hidden boolean, trashed boolean, shared boolean, changed boolean);
insert into changed_cases values
  ('never opened, untouched since shared',   1, 'olga', 72, null, false, false, true,  false),
  ('never opened, edited before shared',     3, 'olga', 60, null, false, false, true,  false),
  ('never opened, edited after shared',      2, 'olga',  5, null, false, false, true,  true),
  ('opened, edited since by Olga',           3, 'olga',  5,    2, false, false, true,  true),
  ('opened at its current version',          3, 'olga',  5,    3, false, false, true,  false),
  ('last edited by Una herself',             4, 'una',   5,    3, false, false, true,  false),
  ('edited by Olga but hidden by Una',       3, 'olga',  5,    2, true,  false, true,  false),
  ('edited by Olga but in the trash',        3, 'olga',  5,    2, false, true,  true,  false),
  ('Olga''s own, not shared',                3, 'olga',  5, null, false, false, false, false);

create temp table case_items as
  select c.title, gen_random_uuid() as id from changed_cases c;
insert into items (id, type, title, version, created_by, created_at, updated_by, updated_at, trashed_at)
  select k.id, 'note', c.title, c.version, :'olga', now() - interval '80 hours',
         case c.updated_by when 'olga' then :'olga'::uuid else :'una'::uuid end,
         now() - make_interval(hours => c.updated_hours),
         case when c.trashed then now() end
    from changed_cases c join case_items k using (title);
insert into item_access (item_id, user_id, level, renounced_at)
  select k.id, :'olga', 'owner', case when c.trashed then now() end
    from changed_cases c join case_items k using (title);
insert into item_access (item_id, user_id, level, granted_at)
  select k.id, :'una', 'editor', now() - interval '48 hours'
    from changed_cases c join case_items k using (title) where c.shared;
insert into item_seen (user_id, item_id, seen_version, seen_at)
  select :'una', k.id, c.seen_version, now() - interval '24 hours'
    from changed_cases c join case_items k using (title) where c.seen_version is not null;
insert into hidden_items (user_id, item_id)
  select :'una', k.id from changed_cases c join case_items k using (title) where c.hidden;
grant select on changed_cases, case_items to authenticated;

select tests.login(:'una');
select results_eq(
  $$select c.title, exists (select 1 from changed_items() x join case_items k on k.id = x.id where k.title = c.title)
      from changed_cases c order by c.title$$,
  'select title, changed from changed_cases order by title',
  'changed_items: someone else''s change after the last visit (or after sharing), not hidden or trashed ones');
select is((select item_type from changed_items() limit 1), 'note', 'rows carry the item type');
select tests.logout();

-- Opening the item takes it out of the set; Olga's next edit brings it back.
select id as edited from case_items where title = 'never opened, edited after shared' \gset
select tests.login(:'una');
select lives_ok(format('select mark_item_seen(%L)', :'edited'), 'Una opens the changed note');
select ok(not exists (select 1 from changed_items() where id = :'edited'), 'it is no longer changed');
select tests.logout();
select tests.login(:'olga');
select update_item(:'edited', 2, 'edited again', null);
select ok(not exists (select 1 from changed_items() where id = :'edited'), 'the writer does not see her own change as new');
select tests.logout();
select tests.login(:'una');
select ok(exists (select 1 from changed_items() where id = :'edited'), 'for Una it is changed again');
select update_item(:'edited', 3, 'Una answers', null);
select ok(not exists (select 1 from changed_items() where id = :'edited'), 'her own edit marks it seen');
select tests.logout();

-- Commented items -----------------------------------------------------------------------------------
-- Una saw each note a day ago (unless never opened); comments are minutes or days old.
create temp table comment_cases (
  title text, type text, seen boolean, author text, posted_hours int, deleted boolean,
  hidden boolean, commented boolean);
insert into comment_cases values
  ('comment by Olga after the visit',      'note', true,  'olga',  2, false, false, true),
  ('comment by Olga before the visit',     'note', true,  'olga', 30, false, false, false),
  ('Una''s own comment after the visit',   'note', true,  'una',   2, false, false, false),
  ('deleted comment after the visit',      'note', true,  'olga',  2, true,  false, false),
  ('never opened, comment after sharing',  'note', false, 'olga',  2, false, false, true),
  ('never opened, comment before sharing', 'note', false, 'olga', 60, false, false, false),
  ('a task commented after the visit',     'task', true,  'olga',  2, false, false, true),
  ('a chat with a new message',            'chat', true,  'olga',  2, false, false, false),
  ('commented but hidden by Una',          'note', true,  'olga',  2, false, true,  false);
create temp table comment_items as select c.title, gen_random_uuid() as id from comment_cases c;
insert into items (id, type, title, created_by, created_at)
  select k.id, c.type, c.title, :'olga', now() - interval '80 hours'
    from comment_cases c join comment_items k using (title);
insert into item_access (item_id, user_id, level)
  select k.id, :'olga', 'owner' from comment_items k;
insert into item_access (item_id, user_id, level, granted_at)
  select k.id, :'una', 'commenter', now() - interval '48 hours' from comment_items k;
insert into item_seen (user_id, item_id, seen_version, seen_at)
  select :'una', k.id, 1, now() - interval '24 hours'
    from comment_cases c join comment_items k using (title) where c.seen;
insert into messages (anchor_id, author_id, body, created_at, deleted_at, deleted_by)
  select k.id, case c.author when 'olga' then :'olga'::uuid else :'una'::uuid end, 'a comment',
         now() - make_interval(hours => c.posted_hours),
         case when c.deleted then now() end, case when c.deleted then :'olga'::uuid end
    from comment_cases c join comment_items k using (title);
insert into hidden_items (user_id, item_id)
  select :'una', k.id from comment_cases c join comment_items k using (title) where c.hidden;
grant select on comment_cases, comment_items to authenticated;

select tests.login(:'una');
select results_eq(
  $$select c.title, exists (select 1 from commented_items() x join comment_items k on k.id = x.id where k.title = c.title)
      from comment_cases c order by c.title$$,
  'select title, commented from comment_cases order by title',
  'commented_items: others'' live comments since the last visit (or since sharing); chats and hidden items left out');
select results_eq(
  $$select k.title, x.item_type from commented_items() x join comment_items k on k.id = x.id
     where k.title = 'a task commented after the visit'$$,
  $$values ('a task commented after the visit'::text, 'task'::text)$$,
  'rows carry the item type');
select id as commented from comment_items where title = 'comment by Olga after the visit' \gset
select lives_ok(format('select mark_item_seen(%L)', :'commented'), 'Una opens the commented note');
select ok(not exists (select 1 from commented_items() where id = :'commented'), 'its comments count as read');
select tests.logout();

-- Important items ------------------------------------------------------------------------------------
insert into task_details (item_id, status, priority) values
  (tests.item(:'una', 'task', 'urgent'), 'todo', 3),
  (tests.item(:'una', 'task', 'urgent, done'), 'done', 3),
  (tests.item(:'una', 'task', 'normal'), 'todo', 2),
  (tests.item(:'olga', 'task', 'Olga''s urgent'), 'todo', 3);
insert into list_details (item_id, rows) values
  (tests.item(:'una', 'list', 'open high entry'), '[{"id":"1","text":"a","done":false,"priority":3}]'),
  (tests.item(:'una', 'list', 'low entries'), '[{"id":"1","text":"a","done":false,"priority":1}]');
create temp table names as select id, title from items;
grant select on names to authenticated;

select tests.login(:'una');
select set_eq(
  'select n.title, x.item_type from important_items() x join names n on n.id = x.id',
  $$values ('urgent'::text, 'task'::text), ('open high entry', 'list')$$,
  'important_items: open high-priority tasks and lists with an open high-priority entry, the caller''s own only');
select tests.logout();

-- Strangers, unapproved and anonymous callers ------------------------------------------------------------
select tests.login(:'sam');
select is_empty('select * from changed_items()', 'a stranger has no changed items of others');
select is_empty('select * from commented_items()', 'nor commented ones');
select is_empty('select * from important_items()', 'nor important ones');
select throws_ok(format('select mark_item_seen(%L)', :'commented'), 'P0002', null,
  'marking an invisible item seen is refused as not found');
select tests.logout();

create temp table calls as select unnest(array[
  format('select mark_item_seen(%L)', :'commented'),
  'select * from changed_items()', 'select * from commented_items()', 'select * from important_items()']) as call;
grant select on calls to authenticated, anon;
insert into item_access (item_id, user_id, level) values (:'commented', :'waiting', 'owner');
select tests.login(:'waiting');
select throws_like(call, '%NOT_APPROVED%', format('unapproved: %s', split_part(call, '(', 1))) from calls;
select tests.logout();
select tests.login_anon();
select throws_ok(call, '42501', null, format('anon: %s', split_part(call, '(', 1))) from calls;
select tests.logout();

select results_eq(
  $$select p.proname::text collate "default", array_to_string(p.proargnames[1:p.pronargs], ',') collate "default"
      from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'public' and p.proname = 'mark_item_seen'$$,
  $$values ('mark_item_seen', 'p_item')$$,
  'mark_item_seen takes p_item');

select * from finish();
rollback;
