-- The administration procedures: who may call them, and what an approval
-- changes for the approved account.
begin;
select * from no_plan();

select tests.create_user('admin@example.com', 'The Administrator') as admin \gset
select grant_admin('admin@example.com');
select tests.create_user('alice@example.com', 'Alice Smith') as alice \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

create function pg_temp.attempt(p_user uuid, p_sql text) returns text
language plpgsql as $$
declare
  v_result text := 'ok';
begin
  if p_user is null then perform tests.login_anon(); else perform tests.login(p_user); end if;
  begin
    execute p_sql;
  exception when others then
    v_result := sqlstate;
  end;
  perform tests.logout();
  return v_result;
end
$$;

-- Every caller but an administrator is refused, and nothing changes.
select results_eq(
  format($$select who,
                  pg_temp.attempt(u, 'select * from admin_usage_stats()'),
                  pg_temp.attempt(u, format('select set_user_approved(%%L, true)', %L::uuid)),
                  pg_temp.attempt(u, format('select set_user_approved(%%L, false)', %L::uuid))
             from (values (1, 'approved user', %L::uuid), (2, 'waiting user', %L::uuid), (3, 'anon', null::uuid)) t(n, who, u)
            order by n$$,
         :'waiting', :'alice', :'alice', :'waiting'),
  $$values ('approved user'::text, '42501'::text, '42501'::text, '42501'::text),
           ('waiting user', '42501', '42501', '42501'),
           ('anon', '42501', '42501', '42501')$$,
  'admin_usage_stats and set_user_approved are refused to everyone but administrators');
select results_eq(
  format($$select approved from profiles where id in (%L, %L) order by id = %L$$, :'alice', :'waiting', :'alice'),
  $$values (false), (true)$$,
  'the refused calls changed no approval');

-- The administrator sees every account with its figures, then approves.
select tests.login(:'admin');
select results_eq(
  $$select email, approved, is_admin, owned_items, file_count, dl_count from admin_usage_stats() order by email$$,
  $$values ('admin@example.com'::text, true, true, 0::bigint, 0::bigint, 0::bigint),
           ('alice@example.com', true, false, 0, 0, 0),
           ('wait@example.com', false, false, 0, 0, 0)$$,
  'the administrator reads every account');
select tests.logout();

select is(pg_temp.attempt(:'waiting', 'select * from my_usage_stats()'), '42501', 'a waiting account cannot read its figures');
select is(pg_temp.attempt(:'admin', format('select set_user_approved(%L, true)', :'waiting')), 'ok',
  'the administrator approves the waiting account');
select is(pg_temp.attempt(:'waiting', 'select * from my_usage_stats()'), 'ok', 'once approved the account may work');
select is(pg_temp.attempt(:'waiting', $$select create_item('note', 'First note')$$), 'ok', 'and create items');

select is(pg_temp.attempt(:'admin', format('select set_user_approved(%L, false)', :'waiting')), 'ok',
  'the administrator can withdraw the approval');
select is(pg_temp.attempt(:'waiting', $$select create_item('note', 'Second note')$$), '42501',
  'without approval the account is locked out again');
select is(pg_temp.attempt(:'admin', format('select set_user_approved(%L, null)', :'alice')), '22023',
  'an approval of null is refused');
select is((select approved from profiles where id = :'alice'), true, 'and leaves the account as it was');

select * from finish();
rollback;
