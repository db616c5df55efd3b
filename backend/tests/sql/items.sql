-- Items: creation, reading, versioned updates, access levels, containers and
-- the reads keyed by lists of ids.
begin;
select * from no_plan();

select tests.create_user('owner@example.com', 'Olga Owner') as owner \gset
select tests.create_user('editor@example.com', 'Eddie Editor') as editor \gset
select tests.create_user('commenter@example.com', 'Carla Commenter') as commenter \gset
select tests.create_user('reader@example.com', 'Rita Reader') as reader \gset
select tests.create_user('stranger@example.com', 'Sam Stranger') as stranger \gset
select tests.create_user('waiting@example.com', 'Will Waiting', false) as waiting \gset

-- Creation -------------------------------------------------------------------------------
select tests.login(:'owner');
select create_item('note', 'Shopping', '<p>milk</p>') as note \gset
select create_item('folder', 'Documents') as folder \gset
select results_eq(format('select type, title, body, version from get_item(%L)', :'note'),
  $$values ('note'::text, 'Shopping'::text, '<p>milk</p>'::text, 1)$$,
  'a new note reads back with version 1');
select is((select level from my_levels(array[:'note'::uuid])), 'owner', 'the creator owns the new item');
select results_eq(
  $$select t, create_item(t, null) is not null from unnest(array['note', 'list', 'project', 'folder',
      'note_folder', 'list_folder', 'mail_folder', 'contact_folder', 'chat_folder', 'place_folder',
      'task', 'event', 'chat', 'space', 'tag', 'contact', 'place']) t$$,
  $$select t, true from unnest(array['note', 'list', 'project', 'folder',
      'note_folder', 'list_folder', 'mail_folder', 'contact_folder', 'chat_folder', 'place_folder',
      'task', 'event', 'chat', 'space', 'tag', 'contact', 'place']) t$$,
  'create_item makes a plain item of every type a user creates by hand');
select throws_ok(format('select create_item(%L, %L)', t, 'x'), '22023', null,
  format('create_item refuses type %s', coalesce(t, 'null')))
  from unnest(array['mail', 'file', 'bogus', null]) t;
select throws_ok(format('select create_item(%L, %L, %L)', 'note', 'big', repeat('x', 524289)), '22001', null,
  'a note body above 512 KB is refused');
select lives_ok(format('select create_item(%L, %L, %L)', 'note', 'max', repeat('x', 524288)),
  'a note body of exactly 512 KB is accepted');
select tests.logout();
select is((select exists (select 1 from list_details l join items i on i.id = l.item_id
                          where i.type = 'list' and i.created_by = :'owner')), true,
  'a new list has its entries row');

-- Blank titles become "(untitled)" in the saving user's language.
select tests.login(:'owner');
select create_item('note', '   ') as n_en \gset
select is((select title from get_item(:'n_en')), '(untitled)', 'blank title in English');
select set_pref('i18n.lang', '"ru"');
select create_item('note', null) as n_ru \gset
select is((select title from get_item(:'n_ru')), '(без названия)', 'missing title in Russian');
select set_pref('i18n.lang', '"es"');
select create_item('note', '') as n_es \gset
select is((select title from get_item(:'n_es')), '(sin título)', 'empty title in Spanish');
select set_pref('i18n.lang', '"en"');
select tests.logout();

-- Levels on the note: granted directly as sharing will.
insert into item_access (item_id, user_id, level, granted_by) values
  (:'note', :'editor', 'editor', :'owner'),
  (:'note', :'commenter', 'commenter', :'owner'),
  (:'note', :'reader', 'reader', :'owner');

-- Who sees what, per level.
create temp table level_cases (who uuid, expected_level text, can_edit boolean);
insert into level_cases values
  (:'owner', 'owner', true), (:'editor', 'editor', true),
  (:'commenter', 'commenter', false), (:'reader', 'reader', false), (:'stranger', null, false);
grant select on level_cases to authenticated;

create function pg_temp.level_report(p_note uuid) returns table (who uuid, level text, sees boolean, edits text)
language plpgsql as $$
declare
  c record;
begin
  for c in select * from level_cases loop
    perform tests.login(c.who);
    level := (select l.level from my_levels(array[p_note]) l);
    sees := exists (select 1 from get_item(p_note));
    begin
      perform update_item(p_note, (select g.version from get_item(p_note) g), 'Shopping', null);
      edits := 'ok';
    exception when others then
      edits := sqlstate;
    end;
    who := c.who;
    perform tests.logout();
    return next;
  end loop;
end
$$;

select results_eq(format('select who, level, sees, edits from pg_temp.level_report(%L) order by who', :'note'),
  $$select who, expected_level, expected_level is not null,
           case when can_edit then 'ok' when expected_level is null then 'P0002' else '42501' end
      from level_cases order by who$$,
  'owner and editor edit; commenter and reader only read; a stranger sees nothing and gets not-found');

-- Versioned updates ---------------------------------------------------------------------------
select version as v0 from items where id = :'note' \gset
select tests.login(:'editor');
select throws_like(format('select update_item(%L, %s, %L, null)', :'note', :v0 - 1, 'Old'),
  '%STALE_VERSION%', 'a write with an older version is refused with STALE_VERSION');
select tests.logout();
select is((select title from items where id = :'note'), 'Shopping', 'the stale write changed nothing');

select tests.login(:'editor');
select is(update_item(:'note', :v0, 'Groceries', null), :v0 + 1, 'the right version is accepted and raised by one');
select is((select body from get_item(:'note')), '<p>milk</p>', 'a null body is left as it is');
select is(update_item(:'note', :v0 + 1, null, '<p>bread</p>'), :v0 + 2, 'a body-only write');
select results_eq(format('select title, body from get_item(%L)', :'note'),
  $$values ('Groceries'::text, '<p>bread</p>'::text)$$, 'a null title is left as it is');
select throws_like(format('select update_item(%L, %s, %L, null)', :'note', :v0 + 1, 'again'),
  '%STALE_VERSION%', 'replaying the previous version is refused');
select is(update_item(:'note', :v0 + 2, null, null, array['body']), :v0 + 3, 'p_clear empties the body');
select is((select body from get_item(:'note')), null, 'the body is empty after clearing');
select is(update_item(:'note', :v0 + 3, '  ', null), :v0 + 4, 'a blank title is accepted');
select is((select title from get_item(:'note')), '(untitled)', 'and stored as the untitled text');
select throws_ok(format('select update_item(%L, %s, null, null, array[%L])', :'note', :v0 + 4, 'version'),
  '22023', null, 'p_clear names only title or body');
select is((select updated_by_name from list_my_updated_at(array[:'note'::uuid])), 'Eddie Editor',
  'list_my_updated_at names the last writer');
select is((select version from list_my_updated_at(array[:'note'::uuid])), :v0 + 4,
  'list_my_updated_at gives the current version');
select tests.logout();

-- Two writers with the same starting version: the second gets the conflict.
select tests.login(:'owner');
select update_item(:'note', :v0 + 4, 'First writer', null);
select throws_like(format('select update_item(%L, %s, %L, null)', :'note', :v0 + 4, 'Second writer'),
  '%STALE_VERSION%', 'the later of two writers from the same version is refused');
select is((select title from get_item(:'note')), 'First writer', 'the first write stands');
select tests.logout();

-- Creators --------------------------------------------------------------------------------------
select tests.login(:'reader');
select results_eq(format('select item_id, user_id, name, is_me from item_creators(array[%L, %L]::uuid[])', :'note', :'folder'),
  format('values (%L::uuid, %L::uuid, %L::text, false)', :'note', :'owner', 'Olga Owner'),
  'item_creators answers for visible items only, with the creator''s name');
select is_empty(format('select * from my_levels(array[%L]::uuid[])', :'folder'),
  'my_levels leaves out items without access');
select is_empty('select * from my_levels(array[]::uuid[])', 'my_levels of no ids is empty');
select tests.logout();

-- Containers --------------------------------------------------------------------------------------
select tests.login(:'owner');
select lives_ok(format('select add_belongs_to(%L, %L)', :'note', :'folder'), 'the owner files the note in a folder');
select lives_ok(format('select add_belongs_to(%L, %L)', :'note', :'folder'), 'filing it again changes nothing');
select throws_ok(format('select add_belongs_to(%L, %L)', :'folder', :'folder'), '22023', null,
  'an item cannot contain itself');
select tests.logout();
select is((select count(*)::int from relations where from_id = :'note' and to_id = :'folder' and kind = 'belongs_to'), 1,
  'one belongs_to row');

-- The reader may file the shared note into their own folder, not into the owner's.
select tests.login(:'reader');
select create_item('folder', 'Reader folder') as rfolder \gset
select lives_ok(format('select add_belongs_to(%L, %L)', :'note', :'rfolder'), 'a reader files a shared item in their own folder');
select throws_ok(format('select add_belongs_to(%L, %L)', :'rfolder', :'folder'), 'P0002', null,
  'an invisible container is reported as missing');
select tests.logout();
select tests.login(:'stranger');
select create_item('folder', 'Stranger folder') as sfolder \gset
select throws_ok(format('select add_belongs_to(%L, %L)', :'note', :'sfolder'), 'P0002', null,
  'an invisible item cannot be filed');
select tests.logout();
insert into item_access (item_id, user_id, level) values (:'folder', :'reader', 'reader');
select tests.login(:'reader');
select throws_ok(format('select add_belongs_to(%L, %L)', :'rfolder', :'folder'), '42501', null,
  'a reader of a container cannot add to it');
select tests.logout();

-- Approval ---------------------------------------------------------------------------------------
-- An account waiting for approval is refused by every item procedure.
insert into item_access (item_id, user_id, level) values (:'note', :'waiting', 'editor');
select tests.login(:'waiting');
select throws_like(call, '%NOT_APPROVED%', format('unapproved: %s', call))
  from unnest(array[
    format('select * from get_item(%L)', :'note'),
    $$select create_item('note', 'x')$$,
    format('select update_item(%L, 1, %L, null)', :'note', 'x'),
    format('select add_belongs_to(%L, %L)', :'note', :'folder'),
    format('select * from my_levels(array[%L]::uuid[])', :'note'),
    format('select * from my_levels(array[]::uuid[])'),
    format('select * from item_creators(array[%L]::uuid[])', :'note'),
    format('select * from list_my_updated_at(array[%L]::uuid[])', :'note'),
    'select * from nav_badges()',
    'select * from my_usage_stats()']) call;
select tests.logout();

-- Anonymous callers may not even run them.
select tests.login_anon();
select throws_ok(call, '42501', null, format('anon: %s', call))
  from unnest(array[
    format('select * from get_item(%L)', :'note'),
    $$select create_item('note', 'x')$$,
    format('select update_item(%L, 1, %L, null)', :'note', 'x'),
    'select * from nav_badges()',
    $$select set_pref('k', '1')$$,
    $$select set_display_name('Anonymous')$$]) call;
select tests.logout();

-- Trash: an item without an active owner grants nothing.
update item_access set renounced_at = now() where item_id = :'folder' and user_id = :'owner';
update items set trashed_at = now() where id = :'folder';
select tests.login(:'reader');
select is_empty(format('select * from get_item(%L)', :'folder'), 'a trashed item is not readable by a grantee');
select tests.logout();
select tests.login(:'owner');
select is_empty(format('select * from get_item(%L)', :'folder'), 'nor by the owner who renounced it');
select tests.logout();

select * from finish();
rollback;
