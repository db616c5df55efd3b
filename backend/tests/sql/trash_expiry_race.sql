-- Two expiry runs at the same moment (the scheduler's and a manual one): the
-- second must neither wait for the first nor delete anything twice. Needs real
-- concurrent sessions, so the fixture is committed through separate
-- connections and removed again at the end.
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
  delete from public.items where title like 'Expiry race %';
  delete from auth.users where email = 'expiry-race@example.com';
  select tests.create_user('expiry-race@example.com', 'Expiry Racer');
  with i as (insert into public.items (type, title, trashed_at)
             select 'note', 'Expiry race ' || n, now() - interval '31 days' from generate_series(1, 3) n
             returning id)
  insert into public.item_access (item_id, user_id, level, renounced_at)
    select i.id, u.id, 'owner', now() - interval '31 days'
      from i, auth.users u where u.email = 'expiry-race@example.com';
$$);

select extensions.dblink_connect('first', pg_temp.conninfo());
select extensions.dblink_connect('second', pg_temp.conninfo());
select extensions.dblink_exec('first', 'begin');
select is((select v from extensions.dblink('first', 'select app.expire_trash()') as r(v int)), 3,
  'the first run deletes the three expired items and keeps its transaction open');
select extensions.dblink_send_query('second', 'select app.expire_trash()');
select pg_sleep(0.3);
select is(extensions.dblink_is_busy('second'), 0, 'a second run meanwhile does not wait for the first');
select is((select v from extensions.dblink_get_result('second') as r(v int)), 0,
  'and deletes nothing: the items are the first run''s');
select count(*) from extensions.dblink_get_result('second') as r(v int);
select extensions.dblink_exec('first', 'commit');

select is((select count(*)::int from items where title like 'Expiry race %'), 0, 'the items are gone once');
select is(app.expire_trash(), 0, 'a later run finds nothing left');

select extensions.dblink_exec('setup', $$
  delete from public.items where title like 'Expiry race %';
  delete from auth.users where email = 'expiry-race@example.com';
$$);
select extensions.dblink_disconnect(c) from unnest(array['first', 'second', 'setup']) c;

select * from finish();
rollback;
