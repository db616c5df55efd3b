-- Navigation badges and the storage figures of the profile and administration pages.
begin;
select * from no_plan();

select tests.create_user('me@example.com', 'Mira Me') as me \gset
select tests.create_user('other@example.com', 'Otto Other') as other \gset
select grant_admin('root@example.com') from (select tests.create_user('root@example.com', 'Root Admin')) x;
select id as root from profiles where display_name = 'Root Admin' \gset

-- Items of the other user, offered to me.

insert into access_offers (item_id, user_id, level, offered_by, hidden) values
  (tests.item(:'other', 'note', 'n1'), :'me', 'reader', :'other', false),
  (tests.item(:'other', 'note_folder', 'nf'), :'me', 'reader', :'other', false),
  (tests.item(:'other', 'note', 'n2'), :'me', 'editor', :'other', true),
  (tests.item(:'other', 'folder', 'f'), :'me', 'reader', :'other', false),
  (tests.item(:'other', 'task', 't1'), :'me', 'reader', :'other', false),
  (tests.item(:'other', 'note', 'for someone else'), :'other', 'reader', :'other', false);
-- An offer whose giver has since given the item up no longer stands.
select tests.item(:'other', 'note', 'given up') as given_up \gset
insert into access_offers (item_id, user_id, level, offered_by, hidden) values (:'given_up', :'me', 'reader', :'other', false);
update item_access set renounced_at = now() where item_id = :'given_up' and user_id = :'other';

-- A pending and an answered task assignment.
select tests.item(:'other', 'task', 'assigned to me') as t_assigned \gset
select tests.item(:'other', 'task', 'accepted by me') as t_accepted \gset
insert into task_assignments (task_id, user_id, state) values
  (:'t_assigned', :'me', 'assigned'), (:'t_accepted', :'me', 'accepted');

-- A chat with two unread messages of the other user, one read, one deleted and one of mine.
select tests.item(:'other', 'chat', 'chat') as chat \gset
insert into chat_details (item_id, kind) values (:'chat', 'group');
insert into item_access (item_id, user_id, level) values (:'chat', :'me', 'owner');
insert into chat_reads (chat_id, user_id, last_read_at) values (:'chat', :'me', now() - interval '1 hour');
insert into messages (anchor_id, author_id, body, created_at, deleted_at) values
  (:'chat', :'other', 'read already', now() - interval '2 hours', null),
  (:'chat', :'other', 'unread 1', now() - interval '30 minutes', null),
  (:'chat', :'other', 'unread 2', now() - interval '10 minutes', null),
  (:'chat', :'other', 'deleted', now() - interval '5 minutes', now()),
  (:'chat', :'me', 'my own', now() - interval '1 minute', null);
-- Comments on an item are not chat messages.
insert into messages (anchor_id, author_id, body) values (:'t_accepted', :'other', 'a comment');

-- Important: my open high-priority tasks and lists with an open high-priority entry.
select tests.item(:'me', 'task', 'urgent') as t_urgent \gset
select tests.item(:'me', 'task', 'urgent but done') as t_done \gset
select tests.item(:'me', 'task', 'normal') as t_normal \gset
select tests.item(:'me', 'task', 'urgent but hidden') as t_hidden \gset
insert into task_details (item_id, status, priority) values
  (:'t_urgent', 'in_progress', 3), (:'t_done', 'done', 3), (:'t_normal', 'todo', 2), (:'t_hidden', 'todo', 3);
insert into hidden_items (user_id, item_id) values (:'me', :'t_hidden');
insert into list_details (item_id, rows) values
  (tests.item(:'me', 'list', 'high open'), '[{"id":"1","text":"a","done":false,"priority":3}]'),
  (tests.item(:'me', 'list', 'also high open'), '[{"id":"1","text":"b","done":false,"priority":3}]'),
  (tests.item(:'me', 'list', 'high but done'), '[{"id":"1","text":"a","done":true,"priority":3}]'),
  (tests.item(:'me', 'list', 'low'), '[{"id":"1","text":"a","done":false,"priority":1}, {"id":"2","text":"b","done":false}]');

select tests.login(:'me');
select results_eq('select key, cnt from nav_badges() order by key',
  $$values ('chat_unread'::text, 2::bigint), ('file', 1), ('important:list', 2), ('important:task', 1),
           ('note', 2), ('task', 2)$$,
  'badges: visible offers by section (folders count as their section), pending assignments, unread chat messages, important items');
select tests.logout();

select tests.login(:'other');
select results_eq('select key, cnt from nav_badges() order by key',
  $$values ('chat_unread'::text, 1::bigint), ('note', 1)$$,
  'the other user sees only their own badges (my message is unread for them)');
select tests.logout();

-- Usage: owned items and file bytes, split among co-owners.
create function pg_temp.file(p_owners uuid[], p_sizes bigint[], p_purged boolean[]) returns uuid
language plpgsql as $$
declare
  v_id uuid := tests.item(p_owners[1], 'file', 'file');
begin
  insert into item_access (item_id, user_id, level) select v_id, o, 'owner' from unnest(p_owners[2:]) o;
  insert into file_variants (item_id, ordinal, storage_path, mime, size_bytes, purged_at)
    select v_id, n, 'p/' || n, 'text/plain', s, case when p then now() end
      from unnest(p_sizes, p_purged) with ordinality u(s, p, n);
  return v_id;
end
$$;

select pg_temp.file(array[:'me'::uuid], array[1000, 500]::bigint[], array[false, false]);
select pg_temp.file(array[:'me'::uuid, :'other'::uuid], array[3000]::bigint[], array[false]);
select pg_temp.file(array[:'me'::uuid], array[7000, 100]::bigint[], array[true, false]);
-- A renounced file is no longer counted.
select pg_temp.file(array[:'me'::uuid], array[99999]::bigint[], array[false]) as renounced \gset
update item_access set renounced_at = now() where item_id = :'renounced';
insert into file_downloads (user_id, bytes, at) values
  (:'me', 400, now() - interval '1 day'), (:'me', 600, now() - interval '29 days'), (:'me', 5000, now() - interval '31 days');

select count(*)::bigint as my_owned from item_access where user_id = :'me' and level = 'owner' and renounced_at is null \gset
select tests.login(:'me');
select results_eq('select owned_items, file_count, file_bytes, billable_bytes from my_usage_stats()',
  format('values (%s::bigint, 3::bigint, 4600::bigint, 3100::bigint)', :my_owned),
  'usage: live variants of owned files; a co-owned file counts half');
select tests.logout();

select tests.login(:'root');
select results_eq(format('select file_bytes, billable_bytes, dl_bytes, dl_count from admin_usage_stats() where user_id = %L', :'me'),
  $$values (4600::bigint, 3100::bigint, 1000::bigint, 2::bigint)$$,
  'administration figures include the downloads of the last 30 days');
select results_eq(format('select billable_bytes from admin_usage_stats() where user_id = %L', :'other'),
  $$values (1500::bigint)$$, 'the co-owner carries the other half');
select tests.logout();

select * from finish();
rollback;
