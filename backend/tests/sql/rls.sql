-- Direct table access through the API roles: a user reads only what they may
-- see and writes nothing; anonymous and unapproved callers read nothing.
begin;
select * from no_plan();

select tests.create_user('alice@example.com', 'Alice Smith') as alice \gset
select tests.create_user('bob@example.com', 'Bobby Brown') as bob \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

-- Alice's private items with details of every kind, one item shared with bob.
select tests.login(:'alice');
select create_item('note', 'Private note', '<p>secret</p>') as a_note \gset
select create_item('folder', 'Private folder') as a_folder \gset
select create_item('note', 'Shared note') as shared \gset
select create_item('project', 'Private project') as a_project \gset
select add_belongs_to(:'a_note', :'a_folder');
select add_belongs_to(:'shared', :'a_folder');
select set_pref('ui.mode', '"dark"');
select tests.logout();

insert into items (id, type, title, created_by) values
  (gen_random_uuid(), 'task', 'Private task', :'alice'),
  (gen_random_uuid(), 'event', 'Private event', :'alice'),
  (gen_random_uuid(), 'place', 'Private place', :'alice'),
  (gen_random_uuid(), 'file', 'Private file', :'alice'),
  (gen_random_uuid(), 'contact', 'Private contact', :'alice'),
  (gen_random_uuid(), 'mail', 'Private mail', :'alice');
insert into item_access (item_id, user_id, level)
  select id, :'alice', 'owner' from items where title in
    ('Private task', 'Private event', 'Private place', 'Private file', 'Private contact', 'Private mail');
insert into task_details (item_id) select id from items where title = 'Private task';
insert into event_details (item_id, starts_at) select id, now() from items where title = 'Private event';
insert into place_details (item_id, lat, lng) select id, 1, 2 from items where title = 'Private place';
insert into file_details (item_id, storage_path) select id, 'a/b' from items where title = 'Private file';
insert into contact_details (item_id) select id from items where title = 'Private contact';
insert into mail_details (item_id, from_addr) select id, 'x@example.com' from items where title = 'Private mail';
insert into messages (anchor_id, author_id, body) values (:'a_note', :'alice', 'private comment');
insert into user_inbound_address (user_id, email) values (:'alice', 'alice@mail.example.com');
insert into item_access (item_id, user_id, level) values (:'shared', :'bob', 'reader');

-- What each caller reads straight from the tables.
create temp table read_cases (tbl text, filter text, alice bigint, bob bigint, waiting bigint, anon bigint);
insert into read_cases values
  ('items', 'true', 10, 1, 0, 0),
  ('relations', 'true', 2, 0, 0, 0),
  ('task_details', 'true', 1, 0, 0, 0),
  ('event_details', 'true', 1, 0, 0, 0),
  ('place_details', 'true', 1, 0, 0, 0),
  ('file_details', 'true', 1, 0, 0, 0),
  ('project_details', 'true', 1, 0, 0, 0),
  ('contact_details', 'true', 1, 0, 0, 0),
  ('mail_details', 'true', 1, 0, 0, 0),
  ('messages', 'true', 1, 0, 0, 0),
  ('user_prefs', 'true', 1, 0, 0, 0),
  ('user_inbound_address', 'true', 1, 0, 0, 0);
grant select on read_cases to anon, authenticated;

create function pg_temp.count_as(p_who text, p_user uuid, p_tbl text, p_filter text) returns bigint
language plpgsql as $$
declare
  n bigint;
begin
  if p_who = 'anon' then perform tests.login_anon(); else perform tests.login(p_user); end if;
  begin
    execute format('select count(*) from public.%I where %s', p_tbl, p_filter) into n;
  exception when insufficient_privilege then
    n := -1;
  end;
  perform tests.logout();
  return n;
end
$$;

select results_eq(
  format($$select tbl, pg_temp.count_as('alice', %L, tbl, filter), pg_temp.count_as('bob', %L, tbl, filter),
                  pg_temp.count_as('waiting', %L, tbl, filter), pg_temp.count_as('anon', null, tbl, filter)
             from read_cases order by tbl$$, :'alice', :'bob', :'waiting'),
  'select tbl, alice, bob, waiting, anon from read_cases order by tbl',
  'each caller reads only their own or shared rows; unapproved and anonymous callers read nothing');

-- Bob sees the shared note but not the relation to alice's private folder.
select tests.login(:'bob');
select results_eq('select title from items', $$values ('Shared note'::text)$$, 'bob reads only the shared item');
select is_empty(format('select 1 from relations where from_id = %L', :'shared'),
  'a relation whose other end is private stays hidden');
select tests.logout();

-- Tables the client never reads directly are closed to the API roles.
select is(pg_temp.count_as('alice', :'alice', t, 'true'), 0::bigint, format('alice reads nothing from %s directly', t))
  from unnest(array['profiles', 'item_access', 'access_offers', 'list_details', 'tag_details', 'chat_details',
                    'space_details', 'file_variants', 'file_variant_holders', 'file_downloads', 'message_refs',
                    'chat_reads', 'task_assignments', 'task_anchor_requests', 'user_connections',
                    'intake_rules', 'hidden_items', 'item_seen', 'activity_log', 'event_exceptions']) t;

-- No direct writes for anyone: owner, grantee, or anon.
create function pg_temp.write_as(p_user uuid, p_sql text) returns text
language plpgsql as $$
begin
  if p_user is null then perform tests.login_anon(); else perform tests.login(p_user); end if;
  begin
    execute p_sql;
    perform tests.logout();
    return 'allowed';
  exception when insufficient_privilege then
    perform tests.logout();
    return 'refused';
  end;
end
$$;

select is(pg_temp.write_as(w.who, w.stmt), 'refused', format('%s: %s', coalesce(w.label, 'anon'), w.stmt))
  from (values
    (:'alice'::uuid, 'alice', format($$update items set title = 'x' where id = %L$$, :'a_note')),
    (:'alice'::uuid, 'alice', format($$update items set version = 1 where id = %L$$, :'a_note')),
    (:'alice'::uuid, 'alice', format($$delete from items where id = %L$$, :'a_note')),
    (:'alice'::uuid, 'alice', $$insert into items (type, title) values ('note', 'x')$$),
    (:'bob'::uuid, 'bob', format($$insert into item_access (item_id, user_id, level) values (%L, %L, 'owner')$$, :'a_note', :'bob')),
    (:'bob'::uuid, 'bob', format($$update item_access set level = 'owner' where item_id = %L$$, :'shared')),
    (:'bob'::uuid, 'bob', format($$update profiles set is_admin = true, approved = true where id = %L$$, :'bob')),
    (:'waiting'::uuid, 'waiting', format($$update profiles set approved = true where id = %L$$, :'waiting')),
    (:'bob'::uuid, 'bob', format($$insert into relations (from_id, to_id, kind) values (%L, %L, 'belongs_to')$$, :'shared', :'a_folder')),
    (:'bob'::uuid, 'bob', format($$insert into user_prefs (user_id, key, value) values (%L, 'k', '1')$$, :'alice')),
    (:'bob'::uuid, 'bob', format($$insert into user_inbound_address (user_id, email) values (%L, 'b@example.com')$$, :'bob')),
    (:'bob'::uuid, 'bob', format($$insert into messages (anchor_id, author_id, body) values (%L, %L, 'hi')$$, :'shared', :'bob')),
    (:'alice'::uuid, 'alice', 'delete from user_prefs'),
    (:'alice'::uuid, 'alice', 'truncate items cascade'),
    (:'alice'::uuid, 'alice', 'truncate profiles cascade'),
    (null::uuid, null, 'truncate user_prefs'),
    (null::uuid, null, $$insert into items (type, title) values ('note', 'x')$$)
  ) w(who, label, stmt);

select is((select count(*)::int from items), 10, 'all items are still there');
select is((select approved from profiles where id = :'waiting'), false, 'no one approved themselves');

-- Procedures do not leak other users' private rows either.
select tests.login(:'bob');
select is_empty(format('select * from get_item(%L)', :'a_note'), 'get_item of a private item is empty');
select is_empty(format('select * from item_creators(array[%L]::uuid[])', :'a_note'), 'item_creators of a private item is empty');
select is_empty(format('select * from list_my_updated_at(array[%L]::uuid[])', :'a_note'), 'list_my_updated_at of a private item is empty');
select throws_ok(format('select update_item(%L, 1, %L, null)', :'a_note', 'hacked'), 'P0002', null,
  'update_item of a private item is refused as not found');
select throws_ok(format('select update_item(%L, 1, %L, null)', :'shared', 'hacked'), '42501', null,
  'update_item by a reader is refused');
select tests.logout();
select is((select title from items where id = :'shared'), 'Shared note', 'the shared note is unchanged');

select * from finish();
rollback;
