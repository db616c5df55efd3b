-- Section trees: which rows each section read returns, with and without a
-- host, and that nothing of other users' items shows through.
begin;
select * from no_plan();

-- section_trees_scale.sql runs these cases again among a large account and
-- ninety-nine others that share with it.
\if :{?with_scale_fixture}
\ir section_reads_scale_fixture.psql
select scale.fill(u[1], u[2:], 20000, 100000) from (select scale.make_users('scale', 100) as u) x;
\endif

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('rita@example.com', 'Rita Reader') as rita \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

create function pg_temp.link(p_from uuid, p_to uuid, p_kind text default 'belongs_to') returns void
language sql as $$ insert into relations (from_id, to_id, kind) values (p_from, p_to, p_kind) $$;
create function pg_temp.id_of(p_title text) returns uuid
language sql as $$ select id from items where title = p_title $$;
grant execute on function pg_temp.id_of(text) to authenticated;

-- Olga's notes: a folder with a sub-folder, a note in both of them, a loose
-- note, a hidden note and a trashed note.
select tests.item(:'olga', 'note_folder', 'Recipes', '9 days') as recipes \gset
select tests.item(:'olga', 'note_folder', 'Cakes', '8 days') as cakes \gset
select tests.item(:'olga', 'note', 'Pancakes', '7 days') as pancakes \gset
select tests.item(:'olga', 'note', 'Cheesecake', '6 days') as cheesecake \gset
select tests.item(:'olga', 'note', 'Loose', '5 days') as loose \gset
select tests.item(:'olga', 'note', 'Secret', '4 days') as secret \gset
select tests.item(:'olga', 'note', 'Binned', '3 days') as binned \gset
select pg_temp.link(:'cakes', :'recipes');
select pg_temp.link(:'pancakes', :'recipes');
select pg_temp.link(:'cheesecake', :'cakes');
select pg_temp.link(:'cheesecake', :'recipes');
insert into hidden_items (user_id, item_id) values (:'olga', :'secret');
update item_access set renounced_at = now() where item_id = :'binned';
update items set trashed_at = now() where id = :'binned';
-- Rita reads the cheesecake only; its folders stay Olga's.
insert into item_access (item_id, user_id, level) values (:'cheesecake', :'rita', 'reader');

-- Section reads without host --------------------------------------------------------------
select tests.login(:'olga');
select results_eq(
  $$select title, item_type, my_level, is_orphan, rel_kind, rel_dir from list_my_notes(null, false) order by title$$,
  $$values ('Cakes'::text, 'note_folder'::text, 'owner'::text, false, null::text, null::text),
           ('Cheesecake', 'note', 'owner', false, null, null),
           ('Loose', 'note', 'owner', true, null, null),
           ('Pancakes', 'note', 'owner', false, null, null),
           ('Recipes', 'note_folder', 'owner', false, null, null)$$,
  'the notes section lists notes and note folders, without hidden and trashed ones, and flags the orphan');
select results_eq(
  $$select title from list_my_notes(null, true) order by title$$,
  $$values ('Cakes'::text), ('Cheesecake'), ('Loose'), ('Pancakes'), ('Recipes'), ('Secret')$$,
  'with p_show_all the hidden note is listed too, the trashed one still not');
select results_eq(
  $$select title from list_my_notes(p_show_all => false) order by title limit 1$$,
  $$values ('Cakes'::text)$$,
  'p_host may be left out');
select lives_ok('select * from list_my_notes()', 'both parameters may be left out');
select is(
  (select parents from list_my_notes(null, false) where title = 'Cheesecake'),
  jsonb_build_array(jsonb_build_object('id', pg_temp.id_of('Recipes'), 'type', 'note_folder'),
                    jsonb_build_object('id', pg_temp.id_of('Cakes'), 'type', 'note_folder')),
  'an item in two folders names both as parents, with their types');
select is((select parents from list_my_notes(null, false) where title = 'Recipes'), null,
  'a top-level folder has no parents');
select tests.logout();

-- Rita sees the shared note alone: no parents, no links she could follow.
select tests.login(:'rita');
select results_eq(
  $$select title, my_level, is_orphan, parents from list_my_notes(null, true)$$,
  $$values ('Cheesecake'::text, 'reader'::text, true, null::jsonb)$$,
  'a reader gets the shared note without the owner''s folders, as parents or as links');
select tests.logout();

-- Each section read returns its own type and its folder type only.
select tests.item(:'olga', t, 'any ' || t) from unnest(array[
  'space', 'project', 'task', 'list', 'file', 'event', 'place', 'contact', 'mail', 'chat', 'tag',
  'folder', 'list_folder', 'mail_folder', 'contact_folder', 'chat_folder', 'place_folder']) t;
insert into tag_details (item_id, color) values (pg_temp.id_of('any tag'), '#42a5f5');
insert into place_details (item_id, lat, lng, category) values (pg_temp.id_of('any place'), 48.1, 11.5, 'cafe');

create temp table section_cases (fn text, types text);
insert into section_cases values
  ('list_my_notes', 'note,note_folder'),
  ('list_my_lists', 'list,list_folder'),
  ('list_my_files', 'file,folder'),
  ('list_my_mail_tree', 'mail,mail_folder'),
  ('list_my_contacts_tree', 'contact,contact_folder'),
  ('list_my_chats_tree', 'chat,chat_folder'),
  ('list_my_places_tree', 'place,place_folder'),
  ('list_my_projects', 'project'),
  ('list_my_spaces', 'space'),
  ('list_my_tasks', 'task'),
  ('list_my_events', 'event');
grant select on section_cases to authenticated, anon;

create function pg_temp.types_of(p_fn text) returns text
language plpgsql as $$
declare
  v text;
begin
  execute format('select string_agg(distinct item_type, %L order by item_type) from public.%I(p_show_all => true)', ',', p_fn)
    into v;
  return v;
end
$$;

select tests.login(:'olga');
select results_eq(
  'select fn, pg_temp.types_of(fn) from section_cases order by fn',
  'select fn, types from section_cases order by fn',
  'every section read returns its type and its folder type only');
select results_eq(
  $$select title, lat, lng, category from list_my_places_tree(null, false) where item_type = 'place'$$,
  $$values ('any place'::text, 48.1::double precision, 11.5::double precision, 'cafe'::text)$$,
  'place rows carry coordinates and category');
select results_eq(
  $$select name, color, item_type from list_tags()$$,
  $$values ('any tag'::text, '#42a5f5'::text, 'tag'::text)$$,
  'list_tags gives the tag''s name and colour');
select tests.logout();

-- Host mode ----------------------------------------------------------------------------------
-- A project holding a note directly, a folder with a note inside, a folder
-- cycle with a note, a connected note (stored from the project), a note
-- embedding the project, a hidden note inside and the project's own folder.
select tests.item(:'olga', 'project', 'House') as house \gset
select tests.item(:'olga', 'note', 'Plan') as plan \gset
select tests.item(:'olga', 'note_folder', 'Docs') as docs \gset
select tests.item(:'olga', 'note', 'Contract') as contract \gset
select tests.item(:'olga', 'note_folder', 'Loop A') as loop_a \gset
select tests.item(:'olga', 'note_folder', 'Loop B') as loop_b \gset
select tests.item(:'olga', 'note', 'In the loop') as in_loop \gset
select tests.item(:'olga', 'note', 'Neighbour') as neighbour \gset
select tests.item(:'olga', 'note', 'Quiet') as quiet \gset
select tests.item(:'olga', 'note_folder', 'Estates') as estates \gset
select tests.item(:'olga', 'note', 'Other estate') as other_estate \gset
select pg_temp.link(:'plan', :'house');
select pg_temp.link(:'docs', :'house');
select pg_temp.link(:'contract', :'docs');
select pg_temp.link(:'loop_a', :'house');
select pg_temp.link(:'loop_b', :'loop_a');
select pg_temp.link(:'loop_a', :'loop_b');
select pg_temp.link(:'in_loop', :'loop_b');
select pg_temp.link(:'house', :'neighbour', 'connected_to');
select pg_temp.link(:'quiet', :'house');
insert into hidden_items (user_id, item_id) values (:'olga', :'quiet');
-- The project sits in a folder: that folder is linked, its other contents are not.
select pg_temp.link(:'house', :'estates');
select pg_temp.link(:'other_estate', :'estates');
-- Only Olga can see the project.
insert into item_access (item_id, user_id, level) values (:'plan', :'rita', 'editor');

select tests.login(:'olga');
select results_eq(
  format($$select title, rel_kind, rel_dir from list_my_notes(%L, false) order by title$$, :'house'),
  $$values ('Contract'::text, null::text, null::text),
           ('Docs', 'belongs_to', 'out'),
           ('Estates', 'belongs_to', 'in'),
           ('In the loop', null, null),
           ('Loop A', 'belongs_to', 'out'),
           ('Loop B', null, null),
           ('Neighbour', 'connected_to', 'in'),
           ('Plan', 'belongs_to', 'out')$$,
  'host mode: linked rows with their relation seen from the row, contents of linked folders without one, '
  || 'through a folder cycle, not the contents of the folder the host is in, not hidden ones');
select results_eq(
  format($$select title, rel_kind from list_my_notes(%L, true) where title = 'Quiet'$$, :'house'),
  $$values ('Quiet'::text, 'belongs_to'::text)$$,
  'host mode with p_show_all includes the hidden linked note');
select results_eq(
  format($$select title, is_orphan from list_my_notes(%L, false) where title in ('Plan', 'Contract') order by title$$, :'house'),
  $$values ('Contract'::text, false), ('Plan', false)$$,
  'linked rows are not orphans');
select is_empty(format('select * from list_my_lists(%L, true)', :'house'),
  'a host with no lists linked gives no list rows');
select tests.logout();

-- Rita can edit the plan but not see the project: the host is missing for her,
-- and her view of the plan tells nothing of it.
select tests.login(:'rita');
select throws_ok(format('select * from list_my_notes(%L, false)', :'house'), 'P0002', null,
  'host mode on an invisible host is refused as not found');
select results_eq(
  $$select title, is_orphan, parents from list_my_notes(null, false) where title = 'Plan'$$,
  $$values ('Plan'::text, true, null::jsonb)$$,
  'links to invisible items do not count and are not named');
select tests.logout();

-- Projects in projects: the host's parents come back "in", its sub-projects
-- "out", sub-sub-projects without a relation, siblings not at all.
select tests.item(:'olga', 'project', 'Parent') as parent \gset
select tests.item(:'olga', 'project', 'Sibling') as sibling \gset
select tests.item(:'olga', 'project', 'Child') as child \gset
select tests.item(:'olga', 'project', 'Grandchild') as grandchild \gset
select pg_temp.link(:'house', :'parent');
select pg_temp.link(:'sibling', :'parent');
select pg_temp.link(:'child', :'house');
select pg_temp.link(:'grandchild', :'child');

select tests.login(:'olga');
select results_eq(
  format($$select title, rel_kind, rel_dir from list_my_projects(false, %L) order by title$$, :'house'),
  $$values ('Child'::text, 'belongs_to'::text, 'out'::text),
           ('Grandchild', null, null),
           ('Parent', 'belongs_to', 'in')$$,
  'projects of a project: containers in, contents out, descendants without relation, no siblings, not the host itself');
select results_eq(
  format($$select title, parents from list_my_projects(false, null) where title = 'Child'$$),
  format($$values ('Child'::text, jsonb_build_array(jsonb_build_object('id', %L::uuid, 'type', 'project')))$$, :'house'),
  'a project''s parents name the containing project');
select tests.logout();

-- Strangers and unapproved callers ---------------------------------------------------------
select tests.login(:'sam');
select is(
  (select string_agg(fn, ',') from section_cases where pg_temp.types_of(fn) is not null),
  null, 'a second user sees nothing of the first one''s items in any section');
select is_empty('select * from list_tags()', 'nor their tags');
select tests.logout();

select tests.login(:'waiting');
select throws_like(format('select * from %I()', fn), '%NOT_APPROVED%', format('unapproved: %s', fn))
  from (select fn from section_cases union all select 'list_tags') s;
select tests.logout();

select tests.login_anon();
select throws_ok(format('select * from %I()', fn), '42501', null, format('anon: %s', fn))
  from (select fn from section_cases union all select 'list_tags') s;
select tests.logout();

-- The calls as the client sends them: named parameters only.
select results_eq(
  $$select p.proname::text collate "default", array_to_string(p.proargnames[1:p.pronargs], ',') collate "default"
      from pg_proc p join pg_namespace n on n.oid = p.pronamespace
     where n.nspname = 'public' and p.proname like 'list_my_%' and p.proname in (select fn from section_cases)
     order by 1$$,
  $$values ('list_my_chats_tree', 'p_host,p_show_all'), ('list_my_contacts_tree', 'p_host,p_show_all'),
           ('list_my_events', 'p_show_all,p_host'), ('list_my_files', 'p_host,p_show_all'),
           ('list_my_lists', 'p_host,p_show_all'), ('list_my_mail_tree', 'p_host,p_show_all'),
           ('list_my_notes', 'p_host,p_show_all'), ('list_my_places_tree', 'p_host,p_show_all'),
           ('list_my_projects', 'p_show_all,p_host'), ('list_my_spaces', 'p_show_all,p_host'),
           ('list_my_tasks', 'p_show_all,p_host')$$,
  'section reads take p_host and p_show_all');

select * from finish();
rollback;
