-- The kept facts of the section reads (each row's visible containers and
-- whether it is an orphan) follow every write that can change them: after
-- each step below, every section read of every user, with and without a
-- host, equals the read that works them out on the spot.
begin;
select * from no_plan();
\ir section_reads_scale_reference.psql

select tests.create_user('olga.facts@example.com', 'Olga Facts') as olga \gset
select tests.create_user('rita.facts@example.com', 'Rita Facts') as rita \gset
select tests.create_user('sam.facts@example.com', 'Sam Facts') as sam \gset

create temp table sections (types text[], nest text[]);
insert into sections values
  (array['note', 'note_folder'], array['note_folder']), (array['project'], array['project']),
  (array['task'], array['task']), (array['file', 'folder'], array['folder']), (array['event'], array[]::text[]);

-- Rows of the kept read that the read worked out on the spot does not give,
-- and the other way round, over every user, section and host item.
create function pg_temp.drift() returns bigint
language sql as $$
  with reads as (
    select u.id as u, s.types, s.nest, h.host
      from (select id from auth.users where email like '%.facts@example.com') u
      cross join sections s
      cross join (select null::uuid as host
                  union all
                  select i.id from items i where i.title like 'f:%') h
     where h.host is null or app.can_see(h.host, u.id)
  )
  select count(*) from reads r
  cross join lateral (
    (select * from app.tree_rows(r.u, r.types, r.nest, r.host, true)
     except all
     select * from reference_reads.tree_rows(r.u, r.types, r.nest, r.host, true))
    union all
    (select * from reference_reads.tree_rows(r.u, r.types, r.nest, r.host, true)
     except all
     select * from app.tree_rows(r.u, r.types, r.nest, r.host, true))) d
$$;

create function pg_temp.link(p_from uuid, p_to uuid, p_kind text default 'belongs_to') returns void
language sql as $$ insert into relations (from_id, to_id, kind) values (p_from, p_to, p_kind) $$;
create function pg_temp.share(p_item uuid, p_user uuid, p_level text default 'reader') returns void
language sql as $$ insert into item_access (item_id, user_id, level) values (p_item, p_user, p_level) $$;

select tests.item(:'olga', 'note_folder', 'f:Folder', '9 days') as folder \gset
select tests.item(:'olga', 'note_folder', 'f:Inner', '8 days') as inner \gset
select tests.item(:'olga', 'note', 'f:Note', '7 days') as note \gset
select tests.item(:'olga', 'note', 'f:Other', '6 days') as other \gset
select tests.item(:'olga', 'project', 'f:Project', '5 days') as project \gset
select tests.item(:'olga', 'task', 'f:Task', '4 days') as task \gset
select tests.item(:'rita', 'note', 'f:Rita', '3 days') as ritas \gset
select pg_temp.link(:'inner', :'folder');
select pg_temp.link(:'note', :'folder');
select pg_temp.link(:'other', :'inner');
select pg_temp.link(:'note', :'project', 'connected_to');
select pg_temp.link(:'task', :'project');

select ok(not has_table_privilege('authenticated', 'app.tree_facts', 'select'),
          'API users cannot read the kept facts');
select is(pg_temp.drift(), 0::bigint, 'links made one by one');

select pg_temp.share(:'folder', :'rita');
select is(pg_temp.drift(), 0::bigint, 'a container shared: it is no orphan for the new reader when its contents are not');
select pg_temp.share(:'note', :'rita', 'editor');
select is(pg_temp.drift(), 0::bigint, 'an item shared into a container the reader already sees');
select pg_temp.link(:'ritas', :'note', 'connected_to');
select is(pg_temp.drift(), 0::bigint, 'a link to an item only one of its readers sees');

update items set trashed_at = now() where id = :'folder';
select is(pg_temp.drift(), 0::bigint, 'a container in the trash is nobody''s parent');
update items set trashed_at = null where id = :'folder';
select is(pg_temp.drift(), 0::bigint, 'the container back from the trash');

select pg_temp.share(:'inner', :'rita', 'owner');
update item_access set renounced_at = now() where item_id = :'inner' and user_id = :'rita';
select is(pg_temp.drift(), 0::bigint, 'a grant given up');
update item_access set renounced_at = null where item_id = :'inner' and user_id = :'rita';
select is(pg_temp.drift(), 0::bigint, 'a grant taken back up');

update relations set kind = 'connected_to' where from_id = :'other' and to_id = :'inner';
select is(pg_temp.drift(), 0::bigint, 'a link that changes its kind');
delete from relations where from_id = :'ritas' and to_id = :'note';
select is(pg_temp.drift(), 0::bigint, 'a link removed');
delete from item_access where item_id = :'note' and user_id = :'rita';
select is(pg_temp.drift(), 0::bigint, 'a share taken back');
delete from items where id = :'project';
select is(pg_temp.drift(), 0::bigint, 'an item deleted for good, its links and grants with it');

-- Bulk writes: many links and grants in one statement each.
insert into items (type, title, created_by, updated_by)
select 'note', 'bulk ' || g, :'olga', :'olga' from generate_series(1, 40) g;
insert into item_access (item_id, user_id, level)
select id, :'olga', 'owner' from items where title like 'bulk %';
insert into relations (from_id, to_id, kind)
select id, case when right(title, 1) in ('1', '3', '5') then :'inner'::uuid else :'folder'::uuid end, 'belongs_to'
  from items where title like 'bulk %';
insert into item_access (item_id, user_id, level)
select id, u, 'reader' from items, unnest(array[:'rita', :'sam']::uuid[]) u where title like 'bulk %';
select is(pg_temp.drift(), 0::bigint, 'forty items, their links and their shares, each in one statement');
delete from relations where to_id = :'folder';
select is(pg_temp.drift(), 0::bigint, 'every link into a container removed at once');
update items set trashed_at = now() where title like 'bulk 1%';
select is(pg_temp.drift(), 0::bigint, 'many items trashed at once');

select * from finish();
rollback;
