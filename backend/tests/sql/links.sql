-- Links between items: who may make and remove each kind, what is stored,
-- the reads of an item page, and what the plain table reads let through.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('una@example.com', 'Una User') as una \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset


-- Levels each operation needs ------------------------------------------------------------------
-- Una holds level x on the first item and level y on the second (none: no
-- access); both belong to Olga. The answer is 'ok' or the error's SQLSTATE.
create temp table level_cases (call text, y_type text, x text, y text, expected text);
insert into level_cases values
  ('add_belongs_to(p_item => %L, p_container => %L)', 'project', 'reader', 'editor', 'ok'),
  ('add_belongs_to(p_item => %L, p_container => %L)', 'project', 'reader', 'owner', 'ok'),
  ('add_belongs_to(p_item => %L, p_container => %L)', 'project', null, 'editor', 'P0002'),
  ('add_belongs_to(p_item => %L, p_container => %L)', 'project', 'owner', null, 'P0002'),
  ('add_belongs_to(p_item => %L, p_container => %L)', 'project', 'owner', 'commenter', '42501'),
  ('add_belongs_to(p_item => %L, p_container => %L)', 'project', 'editor', 'reader', '42501'),
  ('remove_belongs_to(p_item => %L, p_container => %L)', 'project', 'reader', 'editor', 'ok'),
  ('remove_belongs_to(p_item => %L, p_container => %L)', 'project', null, 'owner', 'P0002'),
  ('remove_belongs_to(p_item => %L, p_container => %L)', 'project', 'owner', null, 'P0002'),
  ('remove_belongs_to(p_item => %L, p_container => %L)', 'project', 'owner', 'commenter', '42501'),
  ('remove_belongs_to(p_item => %L, p_container => %L)', 'project', 'owner', 'reader', '42501'),
  ('connect_items(p_a => %L, p_b => %L)', 'note', 'reader', 'editor', 'ok'),
  ('connect_items(p_a => %L, p_b => %L)', 'note', 'editor', 'reader', 'ok'),
  ('connect_items(p_a => %L, p_b => %L)', 'note', 'commenter', 'commenter', '42501'),
  ('connect_items(p_a => %L, p_b => %L)', 'note', 'reader', 'reader', '42501'),
  ('connect_items(p_a => %L, p_b => %L)', 'note', null, 'owner', 'P0002'),
  ('connect_items(p_a => %L, p_b => %L)', 'note', 'owner', null, 'P0002'),
  ('disconnect_items(p_a => %L, p_b => %L)', 'note', 'editor', 'reader', 'ok'),
  ('disconnect_items(p_a => %L, p_b => %L)', 'note', 'reader', 'owner', 'ok'),
  ('disconnect_items(p_a => %L, p_b => %L)', 'note', 'reader', 'commenter', '42501'),
  ('disconnect_items(p_a => %L, p_b => %L)', 'note', null, 'owner', 'P0002'),
  ('embed_item(p_item => %L, p_host => %L)', 'note', 'reader', 'editor', 'ok'),
  ('embed_item(p_item => %L, p_host => %L)', 'note', null, 'editor', 'P0002'),
  ('embed_item(p_item => %L, p_host => %L)', 'note', 'owner', 'commenter', '42501'),
  ('embed_item(p_item => %L, p_host => %L)', 'note', 'owner', null, 'P0002'),
  ('unembed_item(p_item => %L, p_host => %L)', 'note', null, 'editor', 'ok'),
  ('unembed_item(p_item => %L, p_host => %L)', 'note', 'owner', 'commenter', '42501'),
  ('unembed_item(p_item => %L, p_host => %L)', 'note', 'owner', null, 'P0002'),
  ('list_my_relations(p_host => %2$L, p_ids => array[%1$L]::uuid[])', 'note', null, 'reader', 'ok'),
  ('list_my_relations(p_host => %2$L, p_ids => array[%1$L]::uuid[])', 'note', 'owner', null, 'P0002'),
  ('section_counts_for_host(p_host => %2$L)', 'project', null, 'reader', 'ok'),
  ('section_counts_for_host(p_host => %2$L)', 'project', 'owner', null, 'P0002');

create function pg_temp.try_levels(p_call text, p_y_type text, p_x text, p_y text, p_olga uuid, p_una uuid)
returns text
language plpgsql as $$
declare
  v_x uuid := tests.item(p_olga, 'note', 'x');
  v_y uuid := tests.item(p_olga, p_y_type, 'y');
  v_result text;
begin
  if p_x is not null then
    insert into public.item_access (item_id, user_id, level) values (v_x, p_una, p_x);
  end if;
  if p_y is not null then
    insert into public.item_access (item_id, user_id, level) values (v_y, p_una, p_y);
  end if;
  perform tests.login(p_una);
  begin
    execute 'select * from public.' || format(p_call, v_x, v_y);
    v_result := 'ok';
  exception when others then
    v_result := sqlstate;
  end;
  perform tests.logout();
  return v_result;
end
$$;

select results_eq(
  format($$select call, x, y, pg_temp.try_levels(call, y_type, x, y, %L, %L) from level_cases order by 1, 2, 3$$,
         :'olga', :'una'),
  'select call, x, y, expected from level_cases order by 1, 2, 3',
  'each link operation needs the levels of its table row (no access: not found; too low: forbidden)');

-- Containers ---------------------------------------------------------------------------------------
select tests.login(:'olga');
select create_item('note', 'Filed note') as note \gset
select create_item('note', 'Other note') as other_note \gset
select create_item('folder', 'Box') as box \gset
select tests.logout();

create temp table type_cases as
  select t, tests.item(:'olga', t, 'of type ' || t) as id
    from unnest(array['note', 'list', 'event', 'place', 'contact', 'file', 'mail', 'chat', 'tag',
                      'folder', 'note_folder', 'list_folder', 'mail_folder', 'contact_folder',
                      'chat_folder', 'place_folder', 'project', 'space', 'task']) t;
grant select on type_cases to authenticated;
create function pg_temp.try_file(p_item uuid, p_container uuid) returns text
language plpgsql as $$
begin
  perform public.add_belongs_to(p_item, p_container);
  return 'ok';
exception when others then
  return sqlstate;
end
$$;

select tests.login(:'olga');
select results_eq(
  format($$select t, pg_temp.try_file(%L, id) from type_cases order by t$$, :'note'),
  $$select t, case when t in ('folder', 'note_folder', 'list_folder', 'mail_folder', 'contact_folder',
                             'chat_folder', 'place_folder', 'project', 'space', 'task') then 'ok' else '22023' end
      from type_cases order by t$$,
  'folders of every section, projects, spaces and tasks hold items; other types are refused');
select lives_ok(format('select add_belongs_to(%L, %L)', :'note', :'box'), 'filing the note in the box');
select lives_ok(format('select remove_belongs_to(%L, %L)', :'note', :'box'), 'taking it out again');
select lives_ok(format('select remove_belongs_to(%L, %L)', :'note', :'box'), 'taking out what is not in is no error');
select tests.logout();
select is((select count(*)::int from relations where from_id = :'note' and to_id = :'box'), 0,
  'the membership is gone');
select results_eq(
  format($$select opcode, details from activity_log where item_id = %L and details ->> 'container' = %L order by id$$,
         :'note', :'box'),
  format($$values ('belongs_to.added'::text, jsonb_build_object('container', %L::uuid)),
                  ('belongs_to.removed', jsonb_build_object('container', %L::uuid))$$, :'box', :'box'),
  'filing and taking out are logged once each on the item');

-- Mutual containment is allowed: the tree reads and the client's cycle guard cope with it.
select tests.item(:'olga', 'folder', 'Ring A') as ring_a \gset
select tests.item(:'olga', 'folder', 'Ring B') as ring_b \gset
select tests.login(:'olga');
select lives_ok(format('select add_belongs_to(%L, %L); select add_belongs_to(%L, %L)', :'ring_a', :'ring_b', :'ring_b', :'ring_a'),
  'two folders may contain each other');
select results_eq(
  $$select title, jsonb_array_length(parents) from list_my_files(null, false) where title like 'Ring%' order by title$$,
  $$values ('Ring A'::text, 1), ('Ring B', 1)$$,
  'and the files section still lists both');
select tests.logout();

-- Connections ----------------------------------------------------------------------------------------
select tests.login(:'olga');
select lives_ok(format('select connect_items(%L, %L)', :'note', :'other_note'), 'connecting two notes');
select lives_ok(format('select connect_items(%L, %L)', :'other_note', :'note'), 'connecting them the other way round');
select throws_ok(format('select connect_items(%L, %L)', :'note', :'note'), '22023', null, 'an item cannot be connected with itself');
select tests.logout();
select is((select count(*)::int from relations where kind = 'connected_to'
            and :'note' in (from_id, to_id) and :'other_note' in (from_id, to_id)), 1,
  'a connection is stored once whichever way it was made');
select tests.login(:'olga');
select lives_ok(format('select disconnect_items(%L, %L)', :'other_note', :'note'), 'disconnecting in the other order');
select tests.logout();
select is((select count(*)::int from relations where kind = 'connected_to' and :'note' in (from_id, to_id)), 0,
  'disconnecting removes the link whichever order the ids come in');

-- Embedding --------------------------------------------------------------------------------------------
select tests.login(:'olga');
select throws_ok(format('select embed_item(%L, %L)', :'note', :'box'), '22023', null, 'only notes embed items');
select throws_ok(format('select embed_item(%L, %L)', :'note', :'note'), '22023', null, 'a note cannot embed itself');
select lives_ok(format('select embed_item(%L, %L); select embed_item(%L, %L)', :'box', :'note', :'box', :'note'),
  'embedding twice');
select tests.logout();
select is((select count(*)::int from relations where from_id = :'box' and to_id = :'note' and kind = 'embedded_in'), 1,
  'one embedded_in row');

-- Una edits the note but cannot see the box: saving the note again with the
-- box still referenced must work, a new reference to an item she cannot see not.
insert into item_access (item_id, user_id, level) values (:'note', :'una', 'editor');
select tests.item(:'olga', 'file', 'Olga''s picture') as picture \gset
select tests.login(:'una');
select lives_ok(format('select embed_item(%L, %L)', :'box', :'note'),
  'an existing embedding of an item the editor cannot see is accepted as it is');
select throws_ok(format('select embed_item(%L, %L)', :'picture', :'note'), 'P0002', null,
  'a new embedding of an item the editor cannot see is refused as not found');
select lives_ok(format('select unembed_item(%L, %L)', :'box', :'note'),
  'an editor removes a reference to an item they cannot see');
select tests.logout();
select is((select count(*)::int from relations where from_id = :'box' and to_id = :'note'), 0, 'the embedding is gone');

-- Item page reads -------------------------------------------------------------------------------------
-- A project with a note in it that is also connected to it, a connected file,
-- a hidden note, a note Una cannot see, and the project inside a space.
select tests.item(:'olga', 'project', 'Garden') as garden \gset
select tests.item(:'olga', 'note', 'Seeds') as seeds \gset
select tests.item(:'olga', 'file', 'Photo') as photo \gset
select tests.item(:'olga', 'note', 'Hidden idea') as hidden_idea \gset
select tests.item(:'olga', 'note', 'Private') as private \gset
select tests.item(:'olga', 'space', 'Family') as family \gset
select tests.item(:'olga', 'note', 'Binned') as binned \gset
insert into relations (from_id, to_id, kind) values
  (:'seeds', :'garden', 'belongs_to'), (:'garden', :'seeds', 'connected_to'),
  (:'photo', :'garden', 'connected_to'), (:'hidden_idea', :'garden', 'belongs_to'),
  (:'private', :'garden', 'belongs_to'), (:'garden', :'family', 'belongs_to'),
  (:'binned', :'garden', 'belongs_to'), (:'seeds', :'photo', 'connected_to');
update items set trashed_at = now() where id = :'binned';
update item_access set renounced_at = now() where item_id = :'binned';
insert into hidden_items (user_id, item_id) values (:'una', :'hidden_idea');
insert into item_access (item_id, user_id, level)
  select unnest(array[:'garden', :'seeds', :'photo', :'hidden_idea', :'family']::uuid[]), :'una', 'reader';

create temp table names as select id, title from items;
grant select on names to authenticated;

select tests.login(:'una');
select set_eq(
  format($$select n.title, r.kind, r.dir from list_my_relations(%L, array[%L, %L, %L, %L, %L]::uuid[]) r
             join names n on n.id = r.item_id$$,
         :'garden', :'seeds', :'photo', :'private', :'family', :'binned'),
  $$values ('Seeds'::text, 'belongs_to'::text, 'out'::text), ('Seeds', 'connected_to', 'in'),
           ('Photo', 'connected_to', 'out'), ('Family', 'belongs_to', 'in')$$,
  'list_my_relations: every relation with the host, "out" when the item is the from side; '
  || 'invisible and trashed items left out, relations among the items themselves not included');
select is_empty(format('select * from list_my_relations(%L, array[]::uuid[])', :'garden'),
  'list_my_relations of no ids is empty');
select set_eq(
  format('select type, cnt from section_counts_for_host(%L)', :'garden'),
  $$values ('note'::text, 1::bigint), ('file', 1), ('space', 1)$$,
  'host counts per type: each item once, without hidden, invisible and trashed items');
select tests.logout();
select tests.login(:'olga');
select set_eq(
  format('select type, cnt from section_counts_for_host(%L)', :'garden'),
  $$values ('note'::text, 3::bigint), ('file', 1), ('space', 1)$$,
  'the owner''s counts include the items only she sees and the one Una hid');
select tests.logout();

-- The neighbourhood as the client reads it from the tables: relations whose
-- other end is invisible (or trashed) do not come back, nor their titles.
select tests.login(:'una');
select set_eq(
  format($$select n.title, r.kind from relations r join names n on n.id = r.from_id where r.to_id = %L
           union all
           select n.title, r.kind from relations r join names n on n.id = r.to_id where r.from_id = %L$$,
         :'garden', :'garden'),
  $$values ('Seeds'::text, 'belongs_to'::text), ('Seeds', 'connected_to'), ('Photo', 'connected_to'),
           ('Hidden idea', 'belongs_to'), ('Family', 'belongs_to')$$,
  'a user reads only the relations whose two ends they can see (hidden ones included)');
select is_empty(format('select id, title, type from items where id in (%L, %L)', :'private', :'binned'),
  'nor the items at the invisible ends');
select tests.logout();

select tests.login(:'sam');
select is_empty(format($$select * from relations where %L in (from_id, to_id) or %L in (from_id, to_id)$$, :'garden', :'seeds'),
  'a stranger reads none of the relations');
select throws_ok(format('select * from list_my_relations(%L, array[%L]::uuid[])', :'garden', :'seeds'), 'P0002', null,
  'a stranger cannot list the relations of a foreign host');
select throws_ok(format('select * from section_counts_for_host(%L)', :'garden'), 'P0002', null,
  'nor count what is linked to it');
select tests.logout();

-- Unapproved and anonymous callers ------------------------------------------------------------------
insert into item_access (item_id, user_id, level)
  select unnest(array[:'garden', :'seeds']::uuid[]), :'waiting', 'owner';
create temp table calls as select unnest(array[
  format('select add_belongs_to(%L, %L)', :'seeds', :'garden'),
  format('select remove_belongs_to(%L, %L)', :'seeds', :'garden'),
  format('select connect_items(%L, %L)', :'seeds', :'garden'),
  format('select disconnect_items(%L, %L)', :'seeds', :'garden'),
  format('select embed_item(%L, %L)', :'garden', :'seeds'),
  format('select unembed_item(%L, %L)', :'garden', :'seeds'),
  format('select * from list_my_relations(%L, array[%L]::uuid[])', :'garden', :'seeds'),
  format('select * from section_counts_for_host(%L)', :'garden')]) as call;
grant select on calls to authenticated, anon;
select tests.login(:'waiting');
select throws_like(call, '%NOT_APPROVED%', format('unapproved: %s', split_part(call, '(', 1))) from calls;
select tests.logout();
select tests.login_anon();
select throws_ok(call, '42501', null, format('anon: %s', split_part(call, '(', 1))) from calls;
select tests.logout();

select results_eq(
  $$select p.proname::text collate "default", array_to_string(p.proargnames[1:p.pronargs], ',') collate "default"
      from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'public' and p.proname in ('add_belongs_to', 'remove_belongs_to', 'connect_items',
       'disconnect_items', 'embed_item', 'unembed_item', 'list_my_relations', 'section_counts_for_host')
     order by 1$$,
  $$values ('add_belongs_to', 'p_item,p_container'), ('connect_items', 'p_a,p_b'), ('disconnect_items', 'p_a,p_b'),
           ('embed_item', 'p_item,p_host'), ('list_my_relations', 'p_host,p_ids'),
           ('remove_belongs_to', 'p_item,p_container'), ('section_counts_for_host', 'p_host'),
           ('unembed_item', 'p_item,p_host')$$,
  'link procedures take the parameters the client sends');

select * from finish();
rollback;
