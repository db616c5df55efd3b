-- Sender addresses: syntax, trimming, duplicates, the limit of ten, removal,
-- and that nobody reaches another user's rows.
begin;
select * from no_plan();

select tests.create_user('alice@example.com', 'Alice Smith') as alice \gset
select tests.create_user('bob@example.com', 'Bobby Brown') as bob \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

-- Runs one call as a user and answers 'ok' or the error's code word and state,
-- e.g. 'INVALID_EMAIL 22023'.
create function pg_temp.attempt(p_user uuid, p_sql text) returns text
language plpgsql as $$
declare
  v_result text := 'ok';
begin
  if p_user is null then perform tests.login_anon(); else perform tests.login(p_user); end if;
  begin
    execute p_sql;
  exception when others then
    v_result := split_part(sqlerrm, ':', 1) || ' ' || sqlstate;
  end;
  perform tests.logout();
  return v_result;
end
$$;

create function pg_temp.add_as(p_user uuid, p_email text) returns text
language sql as $$
  select pg_temp.attempt(p_user, format('select add_inbound_address(%L)', p_email))
$$;

create function pg_temp.remove_as(p_user uuid, p_email text) returns text
language sql as $$
  select pg_temp.attempt(p_user, format('select remove_inbound_address(%L)', p_email))
$$;

-- Syntax: the same rule the client applies, after trimming.
select results_eq(
  format($$select e, pg_temp.add_as(%L, e) from (values
      ('no-at.example.com'), ('a@b'), ('a@b.'), ('@b.c'), ('a@.c'), ('a b@c.de'), ('a@b@c.de'),
      ('a@b .c'), (''), ('   '), (null)) t(e)$$, :'alice'),
  $$values ('no-at.example.com'::text, 'INVALID_EMAIL 22023'), ('a@b', 'INVALID_EMAIL 22023'),
      ('a@b.', 'INVALID_EMAIL 22023'), ('@b.c', 'INVALID_EMAIL 22023'), ('a@.c', 'INVALID_EMAIL 22023'),
      ('a b@c.de', 'INVALID_EMAIL 22023'), ('a@b@c.de', 'INVALID_EMAIL 22023'), ('a@b .c', 'INVALID_EMAIL 22023'),
      ('', 'INVALID_EMAIL 22023'), ('   ', 'INVALID_EMAIL 22023'), (null, 'INVALID_EMAIL 22023')$$,
  'addresses without the shape something@something.something are refused');
select is((select count(*) from user_inbound_address), 0::bigint, 'no refused address was stored');

select is(pg_temp.add_as(:'alice', E'  First.Last+tag@Mail.Example.org \t'), 'ok', 'a valid address with spaces around is added');
select is(pg_temp.add_as(:'alice', 'a@b.c.d'), 'ok', 'a dot anywhere after the "@" will do');
select results_eq(
  format($$select email, verified_at from user_inbound_address where user_id = %L order by created_at$$, :'alice'),
  $$values ('First.Last+tag@Mail.Example.org'::text, null::timestamptz), ('a@b.c.d', null)$$,
  'stored trimmed, letter case kept, unverified, in the order added');

-- Duplicates: the own list ignoring case and spaces, and across accounts.
select is(pg_temp.add_as(:'alice', ' first.last+TAG@mail.example.ORG'), 'ALREADY_ADDED 23505',
  'the same address in another letter case is a duplicate');
select is(pg_temp.add_as(:'bob', 'FIRST.LAST+tag@mail.example.org'), 'ADDRESS_TAKEN 23505',
  'an address registered by another account cannot be added');
select is((select count(*) from user_inbound_address where user_id = :'bob'), 0::bigint,
  'bob got nothing from the refused add');

-- Who may call at all.
select results_eq(
  format($$select who, pg_temp.add_as(u, 'x@example.com'), pg_temp.remove_as(u, 'a@b.c.d')
             from (values ('waiting', %L::uuid), ('anon', null::uuid)) t(who, u)$$, :'waiting'),
  $$values ('waiting'::text, 'NOT_APPROVED 42501', 'NOT_APPROVED 42501'),
           ('anon', 'permission denied for function add_inbound_address 42501',
                    'permission denied for function remove_inbound_address 42501')$$,
  'accounts waiting for approval and anonymous callers can neither add nor remove');

-- Other users' rows: invisible and untouchable.
select is(pg_temp.remove_as(:'bob', 'a@b.c.d'), 'NOT_FOUND P0002', 'bob cannot remove alice''s address');
select tests.login(:'bob');
select is_empty('select * from user_inbound_address', 'bob reads none of alice''s addresses');
select tests.logout();
select is((select count(*) from user_inbound_address where user_id = :'alice'), 2::bigint,
  'alice''s addresses are all still there');

-- The limit of ten, and room again after a removal.
select is(array_agg(distinct r), array['ok'], 'eight more addresses are added')
  from (select pg_temp.add_as(:'alice', format('sender%s@example.com', n)) from generate_series(3, 10) n) s(r);
select is((select count(*) from user_inbound_address where user_id = :'alice'), 10::bigint, 'alice has ten addresses');
select is(pg_temp.add_as(:'alice', 'eleventh@example.com'), 'LIMIT_REACHED P0001', 'the eleventh address is refused');
select is((select count(*) from user_inbound_address where user_id = :'alice'), 10::bigint, 'still ten');
select is(pg_temp.add_as(:'bob', 'bob@mail.example.com'), 'ok', 'the limit counts per account');

select is(pg_temp.remove_as(:'alice', '  SENDER5@example.com '), 'ok', 'removal ignores letter case and spaces');
select is(pg_temp.remove_as(:'alice', 'sender5@example.com'), 'NOT_FOUND P0002', 'an address already removed is not found');
select is(pg_temp.add_as(:'alice', 'eleventh@example.com'), 'ok', 'after a removal an address can be added again');
select tests.login(:'alice');
select results_eq('select count(*), count(*) filter (where email = ''eleventh@example.com'') from user_inbound_address',
  $$values (10::bigint, 1::bigint)$$, 'alice reads her ten addresses, the new one among them');
select is((select email from user_inbound_address order by created_at desc limit 1), 'eleventh@example.com',
  'the newest address comes last in the order by creation');
select tests.logout();
select is((select count(*) from user_inbound_address where user_id = :'bob'), 1::bigint,
  'bob''s own address was not touched by alice''s changes');

select * from finish();
rollback;
