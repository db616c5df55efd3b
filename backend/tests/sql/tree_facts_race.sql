-- A link and a grant that meet in one item's kept facts, written at the same
-- moment from two sessions, in both orders: the second writer must wait for
-- the first and then see its change, so the reader's note ends up inside the
-- folder. Needs real concurrent sessions, so the fixture is committed through
-- separate connections and removed again at the end.
begin;
select * from no_plan();
create extension if not exists dblink with schema extensions;

create function pg_temp.conninfo() returns text
language sql as $$
  select format('dbname=%s host=%s port=%s user=%s', current_database(),
                split_part(current_setting('unix_socket_directories'), ',', 1),
                current_setting('port'), current_user)
$$;

select extensions.dblink_connect('setup', pg_temp.conninfo());
create function pg_temp.fixture() returns void
language sql as $$
  select extensions.dblink_exec('setup', $s$
    delete from public.items where title like 'Race facts %';
    delete from auth.users where email in ('race-facts-o@example.com', 'race-facts-r@example.com');
    select tests.create_user('race-facts-o@example.com', 'Race Facts Owner');
    select tests.create_user('race-facts-r@example.com', 'Race Facts Reader');
    select tests.item(u.id, 'note_folder', 'Race facts folder', '2 days'), tests.item(u.id, 'note', 'Race facts note')
      from auth.users u where u.email = 'race-facts-o@example.com';
    insert into public.item_access (item_id, user_id, level)
    select i.id, u.id, 'reader' from public.items i, auth.users u
     where i.title = 'Race facts note' and u.email = 'race-facts-r@example.com';
  $s$)
$$;

-- The reader's note: not an orphan, inside the folder.
create function pg_temp.readers_note() returns jsonb
language sql as $$
  select jsonb_build_object('orphan', t.is_orphan, 'parents', t.parents)
    from auth.users u
    cross join lateral app.tree_rows(u.id, array['note', 'note_folder'], array['note_folder'], null, false) t
   where u.email = 'race-facts-r@example.com' and t.title = 'Race facts note'
$$;
create function pg_temp.expected() returns jsonb
language sql as $$
  select jsonb_build_object('orphan', false,
                            'parents', jsonb_build_array(jsonb_build_object('id', id, 'type', 'note_folder')))
    from public.items where title = 'Race facts folder'
$$;

create function pg_temp.link_sql() returns text
language sql as $$
  select format('insert into public.relations (from_id, to_id, kind) values (%L, %L, %L)',
                (select id from public.items where title = 'Race facts note'),
                (select id from public.items where title = 'Race facts folder'), 'belongs_to')
$$;
create function pg_temp.share_sql() returns text
language sql as $$
  select format('insert into public.item_access (item_id, user_id, level) values (%L, %L, %L)',
                (select id from public.items where title = 'Race facts folder'),
                (select id from auth.users where email = 'race-facts-r@example.com'), 'reader')
$$;

select extensions.dblink_connect('first', pg_temp.conninfo());
select extensions.dblink_connect('second', pg_temp.conninfo());

-- The first writer keeps its transaction open; the second writes meanwhile.
create function pg_temp.race(p_link_first boolean) returns setof text
language plpgsql as $$
declare
  v_link text;
  v_share text;
begin
  perform pg_temp.fixture();
  v_link := pg_temp.link_sql();
  v_share := pg_temp.share_sql();
  perform extensions.dblink_exec('first', 'begin');
  perform extensions.dblink_exec('first', case when p_link_first then v_link else v_share end);
  perform extensions.dblink_exec('second', 'begin');
  perform extensions.dblink_send_query('second', case when p_link_first then v_share else v_link end);
  perform pg_sleep(0.3);
  return next is(extensions.dblink_is_busy('second'), 1, 'the second writer waits for the first');
  perform extensions.dblink_exec('first', 'commit');
  perform count(*) from extensions.dblink_get_result('second') as r(v text);
  perform count(*) from extensions.dblink_get_result('second') as r(v text);
  perform extensions.dblink_exec('second', 'commit');
end
$$;

select pg_temp.race(true);
select is(pg_temp.readers_note(), pg_temp.expected(), 'link first, share second: the note is in the folder');

select pg_temp.race(false);
select is(pg_temp.readers_note(), pg_temp.expected(), 'share first, link second: the note is in the folder');

select extensions.dblink_exec('setup', $$
  delete from public.items where title like 'Race facts %';
  delete from auth.users where email in ('race-facts-o@example.com', 'race-facts-r@example.com');
$$);
select extensions.dblink_disconnect(c) from unnest(array['first', 'second', 'setup']) c;

select * from finish();
rollback;
