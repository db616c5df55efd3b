-- Two co-owners giving up the same item at the same moment: the second must
-- wait for the first, see that no owner is left, and put the item in the
-- trash. Needs real concurrent sessions, so the fixture is committed through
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
select extensions.dblink_exec('setup', $$
  delete from public.items where title = 'Race item';
  delete from auth.users where email in ('race-a@example.com', 'race-b@example.com');
  select tests.create_user('race-a@example.com', 'Racer Alpha');
  select tests.create_user('race-b@example.com', 'Racer Bravo');
  with i as (insert into public.items (type, title) values ('note', 'Race item') returning id)
  insert into public.item_access (item_id, user_id, level)
    select i.id, u.id, 'owner' from i, auth.users u where u.email in ('race-a@example.com', 'race-b@example.com');
$$);
select id as item from items where title = 'Race item' \gset
select id as alpha from auth.users where email = 'race-a@example.com' \gset
select id as bravo from auth.users where email = 'race-b@example.com' \gset

-- Alpha renounces and keeps her transaction open; Bravo renounces meanwhile.
select extensions.dblink_connect('alpha', pg_temp.conninfo());
select extensions.dblink_connect('bravo', pg_temp.conninfo());
select extensions.dblink_exec('alpha', 'begin');
select * from extensions.dblink('alpha', format('select tests.login(%L)::text', :'alpha')) as r(v text);
select * from extensions.dblink('alpha', format('select public.renounce_owner(%L)::text', :'item')) as r(v text);
select extensions.dblink_exec('bravo', 'begin');
select * from extensions.dblink('bravo', format('select tests.login(%L)::text', :'bravo')) as r(v text);
select extensions.dblink_send_query('bravo', format('select public.renounce_owner(%L)::text', :'item'));
select pg_sleep(0.3);
select is(extensions.dblink_is_busy('bravo'), 1, 'the second renounce waits while the first is not committed');
select extensions.dblink_exec('alpha', 'commit');
select is((select count(*)::int from extensions.dblink_get_result('bravo') as r(v text)), 1,
  'then it goes through');
select count(*) from extensions.dblink_get_result('bravo') as r(v text);
select extensions.dblink_exec('bravo', 'commit');

select ok((select trashed_at is not null from items where id = :'item'),
  'the item ends in the trash, not as an item without owner');
select is((select count(*)::int from item_access where item_id = :'item' and renounced_at is null), 0,
  'both owners have renounced');

select extensions.dblink_exec('setup', $$
  delete from public.items where title = 'Race item';
  delete from auth.users where email in ('race-a@example.com', 'race-b@example.com');
$$);
select extensions.dblink_disconnect(c) from unnest(array['alpha', 'bravo', 'setup']) c;

select * from finish();
rollback;
