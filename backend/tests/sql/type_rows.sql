-- Rows of each type: what creation makes besides the item, the unique tag
-- names of each creator, and the back-fill of items stored without their rows.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('una@example.com', 'Una User') as una \gset

-- The detail tables of an item that hold a row for it, comma-separated.
create function pg_temp.detail_tables(p_item uuid) returns text
language plpgsql as $$
declare
  t text;
  n integer;
  v_found text[] := '{}';
begin
  foreach t in array array['task_details', 'event_details', 'place_details', 'contact_details',
      'project_details', 'space_details', 'list_details', 'chat_details', 'tag_details',
      'file_details', 'mail_details'] loop
    execute format('select count(*) from public.%I where item_id = $1', t) into n using p_item;
    if n > 0 then
      v_found := v_found || t;
    end if;
  end loop;
  return array_to_string(v_found, ',');
end
$$;

-- Each type with the rows it must have from creation ('' for none).
create temp table type_cases (type text, tables text);
insert into type_cases values
  ('task', 'task_details'), ('event', 'event_details'), ('place', 'place_details'),
  ('contact', 'contact_details'), ('project', 'project_details'), ('space', 'space_details'),
  ('list', 'list_details'), ('chat', 'chat_details'), ('tag', 'tag_details'),
  ('note', ''), ('folder', ''), ('note_folder', ''), ('list_folder', ''), ('mail_folder', ''),
  ('contact_folder', ''), ('chat_folder', ''), ('place_folder', '');
create temp table created (type text, id uuid);
grant select on type_cases to authenticated;
grant insert on created to authenticated;

-- Creation ---------------------------------------------------------------------------------
select tests.login(:'olga');
insert into created select type, create_item(type, 'new ' || type) from type_cases;
select tests.logout();

select results_eq(
  'select c.type, pg_temp.detail_tables(c.id) from created c order by c.type',
  'select type, tables from type_cases order by type',
  'create_item makes the detail row of every type that has one, and none for the others');
select results_eq(
  $$select c.type, a.user_id, a.level from created c join item_access a on a.item_id = c.id
     where c.type in ('chat', 'space') order by c.type$$,
  format($$values ('chat'::text, %L::uuid, 'owner'::text), ('space', %L, 'owner')$$, :'olga', :'olga'),
  'a new chat or space has its creator as its one member, owning it');
select results_eq(
  $$select (select kind from chat_details d join created c on c.id = d.item_id where c.type = 'chat'),
           (select kind from space_details d join created c on c.id = d.item_id where c.type = 'space'),
           (select status from task_details d join created c on c.id = d.item_id where c.type = 'task'),
           (select rows from list_details d join created c on c.id = d.item_id where c.type = 'list')$$,
  $$values ('group'::text, 'family'::text, 'todo'::text, '[]'::jsonb)$$,
  'new rows start with the defaults: a group chat, a family space, a task to do, an empty list');
select results_eq(
  $$select d.owner_id, d.name_key from tag_details d join created c on c.id = d.item_id where c.type = 'tag'$$,
  format($$values (%L::uuid, 'new tag'::text)$$, :'olga'),
  'a new tag''s name is registered under its creator');

-- Tag names ----------------------------------------------------------------------------------
select tests.login(:'olga');
select create_item('tag', 'Travel') as travel \gset
select create_item('tag', 'Work') as work \gset
select throws_ok($$select create_item('tag', '  travel ')$$, '23505',
  'TAG_EXISTS: there is already a tag named "travel"',
  'a second tag of the same name, in other letter case and spacing, is refused');
select throws_ok(format('select update_item(%L, null, %L, null)', :'work', 'TRAVEL'), '23505', null,
  'renaming a tag to a name in use is refused');
select is((select title from get_item(:'work')), 'Work', 'and the refused rename changes nothing');
select lives_ok(format('select update_item(%L, null, %L, null)', :'travel', 'Trips'),
  'a tag can be renamed to a free name');
select lives_ok($$select create_item('tag', 'Travel')$$, 'after which its old name is free again');
select throws_ok($$select create_item('tag', 'trips')$$, '23505', null, 'and its new one is taken');
select tests.logout();

select tests.login(:'una');
select lives_ok($$select create_item('tag', 'Travel')$$, 'another user has names of their own');
select tests.logout();

-- Back-fill -----------------------------------------------------------------------------------
-- Items stored without their rows, as before every creation made them: one
-- bare item of each type, a task whose details exist already, a tag with a
-- colour but no registered name, and old tags sharing a name with each other
-- and with a newer registered tag.
create function pg_temp.bare(p_owner uuid, p_type text, p_title text, p_age interval default '1 day')
returns uuid
language sql as $$
  with i as (insert into items (type, title, created_by, created_at)
             values (p_type, p_title, p_owner, now() - p_age) returning id),
       a as (insert into item_access (item_id, user_id, level) select id, p_owner, 'owner' from i)
  select id from i
$$;
create temp table bare as
  select type, tables, pg_temp.bare(:'olga', type, 'bare ' || type) as id from type_cases;
select pg_temp.bare(:'olga', 'task', 'done task') as done_task \gset
insert into task_details (item_id, status) values (:'done_task', 'done');
select pg_temp.bare(:'olga', 'tag', 'coloured') as coloured \gset
insert into tag_details (item_id, color) values (:'coloured', '#42a5f5');
select pg_temp.bare(:'olga', 'tag', 'Dup', '3 days') as dup1 \gset
select pg_temp.bare(:'olga', 'tag', 'dup ', '2 days') as dup2 \gset
select pg_temp.bare(:'olga', 'tag', 'DUP (2)', '2 days') as dup3 \gset
select pg_temp.bare(:'olga', 'tag', 'work', '2 days') as old_work \gset

select lives_ok('select app.backfill_type_rows()', 'the back-fill runs over the stored items');
select results_eq(
  'select b.type, pg_temp.detail_tables(b.id) from bare b order by b.type',
  'select type, tables from type_cases order by type',
  'every bare item has the rows of its type afterwards');
select is((select status from task_details where item_id = :'done_task'), 'done',
  'rows that were there already are left as they were');
select results_eq(
  format('select color, owner_id, name_key from tag_details where item_id = %L', :'coloured'),
  format($$values ('#42a5f5'::text, %L::uuid, 'coloured'::text)$$, :'olga'),
  'a tag keeps its colour and gets its name registered');
select set_eq(
  format('select title from items where id in (%L, %L, %L, %L, %L)',
         :'dup1', :'dup2', :'dup3', :'old_work', :'work'),
  $$values ('Dup'::text), ('DUP (2)'), ('dup (3)'), ('work'), ('Work (2)')$$,
  'tags sharing a name: the oldest keeps it, the others get the next free number');
select is((select count(*)::integer from tag_details where owner_id = :'olga'),
          (select count(distinct name_key)::integer from tag_details where owner_id = :'olga'),
  'afterwards every tag name of a creator is unique');
create temp table titles_before as select id, title, version from items;
select lives_ok('select app.backfill_type_rows()', 'the back-fill can run again');
select is_empty('select id, title, version from items except select * from titles_before',
  'and a second run changes nothing');

-- Grants carry their item's type ---------------------------------------------------------------
-- Section reads find a user's grants by this copy, so it must always be the
-- item's own type: from creation, from a direct insert and from a grant moved
-- to another item; and an item's type cannot change under it.
select tests.login(:'una');
select create_item('note', 'shared note') as shared_note \gset
select create_item('task', 'shared task') as shared_task \gset
select tests.logout();
insert into item_access (item_id, user_id, level, item_type) values (:'shared_note', :'olga', 'reader', 'task');
select is_empty(
  $$select a.item_id, a.item_type, i.type from item_access a join items i on i.id = a.item_id
     where a.item_type is distinct from i.type$$,
  'every grant (made by creation, stored directly, inserted claiming another type) has its item''s type');
update item_access set item_id = :'shared_task' where item_id = :'shared_note' and user_id = :'olga';
update item_access set item_type = 'note' where item_id = :'shared_task';
select results_eq(
  format('select user_id, item_type from item_access where item_id = %L order by level', :'shared_task'),
  format($$values (%L::uuid, 'task'::text), (%L, 'task')$$, :'una', :'olga'),
  'a grant moved to another item takes that item''s type, and the copy cannot be rewritten');
select throws_ok(format($$update items set type = 'note' where id = %L$$, :'shared_task'), '55000',
  'ITEM_TYPE_FIXED: an item keeps the type it was made with', 'an item''s type cannot change');
select lives_ok(format($$update items set type = 'task', title = 'same type' where id = %L$$, :'shared_task'),
  'an update naming the type but keeping it passes');

select * from finish();
rollback;
