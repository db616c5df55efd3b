-- List entries: reading with the version, storing under the version check,
-- and the shape every stored entry must have.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('rita@example.com', 'Rita Reader') as rita \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset

select tests.login(:'olga');
select create_item('list', 'Shopping') as list \gset
select create_item('note', 'Not a list') as note \gset
select tests.logout();
insert into item_access (item_id, user_id, level) values (:'list', :'rita', 'reader');


select tests.login(:'olga');
select results_eq(format('select rows, version from get_list(%L)', :'list'),
  $$values ('[]'::jsonb, 1)$$, 'a new list has no entries at version 1');
select is(set_list(:'list', 1, '[{"id":"a","text":"milk","done":false},{"id":"b","text":"bread","done":true,"priority":3}]'),
  2, 'storing the entries answers the next version');
select results_eq(format('select rows, version from get_list(%L)', :'list'),
  $$values ('[{"id":"a","text":"milk","done":false},{"id":"b","text":"bread","done":true,"priority":3}]'::jsonb, 2)$$,
  'the entries come back in their order with the new version');
select throws_ok(format('select set_list(%L, 1, %L)', :'list', '[]'), 'P0001',
  'STALE_VERSION: expected version 1, the item is at version 2', 'an old version is refused');
select results_eq(format('select jsonb_array_length(rows) from get_list(%L)', :'list'),
  $$values (2)$$, 'and the refused write stored nothing');
select tests.logout();

-- Malformed arrays and entries, each refused with what is wrong; nothing is stored.
create temp table bad_rows (n serial, why text, rows jsonb, code text);
insert into bad_rows (why, rows, code) values
  ('not an array', '{"id":"a"}', '22023'),
  ('null', 'null', '22023'),
  ('an entry that is not an object', '["milk"]', '22023'),
  ('no id', '[{"text":"milk","done":false}]', '22023'),
  ('an empty id', '[{"id":"","text":"milk","done":false}]', '22023'),
  ('a numeric id', '[{"id":7,"text":"milk","done":false}]', '22023'),
  ('an id too long', format('[{"id":"%s","text":"milk","done":false}]', repeat('i', 65))::jsonb, '22023'),
  ('a repeated id', '[{"id":"a","text":"milk","done":false},{"id":"a","text":"eggs","done":false}]', '22023'),
  ('no text', '[{"id":"a","done":false}]', '22023'),
  ('a blank text', '[{"id":"a","text":"   ","done":false}]', '22023'),
  ('a text that is a number', '[{"id":"a","text":5,"done":false}]', '22023'),
  ('a text too long', format('[{"id":"a","text":"%s","done":false}]', repeat('t', 2001))::jsonb, '22001'),
  ('done missing', '[{"id":"a","text":"milk"}]', '22023'),
  ('done as text', '[{"id":"a","text":"milk","done":"yes"}]', '22023'),
  ('priority 4', '[{"id":"a","text":"milk","done":false,"priority":4}]', '22023'),
  ('priority 0', '[{"id":"a","text":"milk","done":false,"priority":0}]', '22023'),
  ('priority as text', '[{"id":"a","text":"milk","done":false,"priority":"3"}]', '22023'),
  ('a fractional priority', '[{"id":"a","text":"milk","done":false,"priority":2.5}]', '22023'),
  ('a null priority', '[{"id":"a","text":"milk","done":false,"priority":null}]', '22023'),
  ('the old important mark', '[{"id":"a","text":"milk","done":false,"important":true}]', '22023'),
  ('an unknown field', '[{"id":"a","text":"milk","done":false,"html":"<b>"}]', '22023'),
  ('too many entries', (select jsonb_agg(jsonb_build_object('id', 'e' || g, 'text', 'x', 'done', false))
                          from generate_series(1, 5001) g), '22023');
grant select on bad_rows to authenticated;

select tests.login(:'olga');
select results_eq(
  format('select why, tests.try_as_state(%L, format(%L, %L, b.rows)) from bad_rows b order by n',
         :'olga', 'select set_list(%L, 2, %L)', :'list'),
  'select why, code || '' INVALID_LIST'' from bad_rows order by n',
  'every malformed array or entry is refused');
select tests.logout();
select results_eq(format('select version from items where id = %L', :'list'), $$values (2)$$,
  'no refused write moved the version');
select throws_ok(format('update list_details set rows = %L where item_id = %L', '[{"id":"a"}]', :'list'),
  '22023', null, 'the table itself refuses a malformed array, whoever writes it');

select tests.login(:'olga');
select throws_like(format('select set_list(%L, 2, %L)', :'list',
    '[{"id":"a","text":"milk","done":false},{"id":"b","text":"eggs","done":1}]'),
  '%entry 2 needs done%', 'the refusal names the entry');
select lives_ok(format('select set_list(%L, 2, %L)', :'list',
    (select jsonb_agg(jsonb_build_object('id', 'e' || g, 'text', repeat('t', 2000), 'done', g % 2 = 0, 'priority', 1 + g % 3))
       from generate_series(1, 5000) g)),
  'a list at every limit is stored');
select throws_ok(format('select set_list(%L, 3, null)', :'note'), '22023', null, 'a note is not a list');
select throws_ok(format('select get_list(%L)', :'note'), '22023', null, 'nor is it read as one');
select throws_ok(format('select set_list(%L, null, %L)', :'list', '[]'), '22023', null,
  'a write without the version read is refused');
select tests.logout();

-- Who may read and write.
select is(tests.try_as_state(:'rita', format('select get_list(%L)', :'list')), 'ok', 'a reader reads the entries');
select is(tests.try_as_state(:'rita', format('select set_list(%L, 3, %L)', :'list', '[]')), '42501 FORBIDDEN',
  'but may not change them');
select is(tests.try_as_state(:'sam', format('select get_list(%L)', :'list')), 'P0002 NOT_FOUND',
  'a stranger is told there is no such list');

-- Entries stored before the check are brought into shape.
select is(app.repair_list_rows(
  '[{"id":"a","text":"milk","done":false,"important":true},
    "stray", {"text":"  "}, {"id":"a","text":"eggs","done":"true","priority":7},
    {"id":5,"text":"jam","done":null}]'),
  '[{"id":"a","text":"milk","done":false,"priority":3},
    {"id":"r4","text":"eggs","done":true,"priority":3},
    {"id":"5","text":"jam","done":false}]'::jsonb,
  'old marks become priorities, unreadable entries go, repeated ids are replaced');
select lives_ok($$select app.check_list_rows(app.repair_list_rows('[{"id":"a","text":"x","done":0,"priority":"high"}]'))$$,
  'a repaired array passes the check');

select * from finish();
rollback;
