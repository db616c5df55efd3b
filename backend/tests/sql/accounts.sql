-- Accounts: profile creation, approval, administrators, display names, preferences.
begin;
select * from no_plan();

-- Sign-up creates a profile waiting for approval, with the chosen name when valid and free.
select tests.create_user('alice@example.com', '  Alice Smith  ', false) as alice \gset
select tests.create_user('bob@example.com', 'alice smith', false) as bob \gset
select tests.create_user('carol@example.com', 'Cat', false) as carol \gset
select tests.create_user('admin@example.com', null, false) as admin \gset

-- Distinct sign-up times, oldest first.
update profiles set created_at = now() - interval '4 hours' where id = :'alice';
update profiles set created_at = now() - interval '3 hours' where id = :'bob';
update profiles set created_at = now() - interval '2 hours' where id = :'carol';
update profiles set created_at = now() - interval '1 hour' where id = :'admin';

select results_eq(
  format($$select p.display_name, p.approved, p.is_admin
             from unnest(array[%L, %L, %L]::uuid[]) with ordinality u(id, n)
             join profiles p on p.id = u.id order by u.n$$,
         :'alice', :'bob', :'carol'),
  $$values ('Alice Smith'::text, false, false), (null::text, false, false), (null::text, false, false)$$,
  'new profiles are unapproved; the name is trimmed, a taken (any case) or too short name is dropped');

-- grant_admin: operator only.
select tests.login(:'alice');
select throws_ok($$select grant_admin('alice@example.com')$$, '42501', null,
  'an API user cannot make themselves administrator');
select tests.logout();
select tests.login_anon();
select throws_ok($$select grant_admin('alice@example.com')$$, '42501', null,
  'anon cannot call grant_admin');
select tests.logout();
select is(grant_admin('ADMIN@example.com'), :'admin'::uuid, 'grant_admin finds the account ignoring case');
select is((select approved and is_admin from profiles where id = :'admin'), true,
  'grant_admin makes an approved administrator');
select throws_ok($$select grant_admin('nobody@example.com')$$, 'P0002', null,
  'grant_admin of an unknown e-mail fails');

-- my_status
select tests.login(:'alice');
select results_eq('select approved, is_admin, display_name, email from my_status()',
  $$values (false, false, 'Alice Smith'::text, 'alice@example.com'::text)$$,
  'my_status answers for an unapproved account');
select tests.logout();
select tests.login_anon();
select throws_ok('select * from my_status()', '42501', null, 'anon cannot read a status');
select tests.logout();

-- Approval: only administrators, never an administrator's own flag.
select tests.login(:'alice');
select throws_ok(format('select set_user_approved(%L, true)', :'alice'), '42501', null,
  'an unapproved user cannot approve themselves');
select throws_ok('select * from admin_usage_stats()', '42501', null,
  'admin_usage_stats is refused to a non-administrator');
select tests.logout();

select tests.login(:'admin');
select lives_ok(format('select set_user_approved(%L, true)', :'alice'), 'the administrator approves alice');
select throws_ok(format('select set_user_approved(%L, false)', :'admin'), '42501', null,
  'an administrator''s approval cannot be changed');
select throws_ok(format('select set_user_approved(%L, true)', gen_random_uuid()), 'P0002', null,
  'approving an unknown user fails');
select tests.logout();
select is((select approved from profiles where id = :'alice'), true, 'alice is approved');

select tests.login(:'alice');
select throws_ok(format('select set_user_approved(%L, true)', :'bob'), '42501', null,
  'an approved non-administrator cannot approve others');
select tests.logout();
select is((select approved from profiles where id = :'bob'), false, 'bob is still waiting');

select tests.login(:'admin');
select set_eq('select user_id from admin_usage_stats()',
  format('values (%L::uuid), (%L::uuid), (%L::uuid), (%L::uuid)', :'alice', :'bob', :'carol', :'admin'),
  'admin_usage_stats lists every account');
select is((select user_id from admin_usage_stats() limit 1), :'carol'::uuid,
  'accounts waiting for approval come first, newest first');
select tests.logout();

-- Display names: availability, ignoring case, trimming, length, own name.
select tests.login(:'bob');
select results_eq(
  $$select n, display_name_available(n) from (values
      ('Alice Smith'), ('ALICE SMITH'), ('  alice smith '), ('Bobby Brown'),
      ('Abcd'), (repeat('x', 40)), (repeat('x', 41)), ('     '), (null)) t(n)$$,
  $$values ('Alice Smith'::text, false), ('ALICE SMITH', false), ('  alice smith ', false),
      ('Bobby Brown', true), ('Abcd', false), (repeat('x', 40), true), (repeat('x', 41), false),
      ('     ', false), (null, false)$$,
  'display_name_available: taken in any case, 5 to 40 characters after trimming');
select throws_ok($$select set_display_name('ALICE smith')$$, '23505', null,
  'set_display_name refuses a name taken in another letter case');
select throws_ok($$select set_display_name('Bob')$$, '22023', null, 'set_display_name refuses 4 characters');
select throws_ok(format('select set_display_name(%L)', repeat('b', 41)), '22023', null,
  'set_display_name refuses 41 characters');
select lives_ok($$select set_display_name('  Bobby Brown ')$$, 'bob takes a free name');
select is((select display_name from my_status()), 'Bobby Brown', 'the name is stored trimmed');
select is(display_name_available('bobby brown'), true, 'the own name counts as free for its owner');
select lives_ok($$select set_display_name('')$$, 'an empty name clears it');
select is((select display_name from my_status()), null, 'no name after clearing');
select tests.logout();

select tests.login_anon();
select is(display_name_available('Alice Smith'), false, 'anon may check availability before signing up');
select is(display_name_available('Someone New'), true, 'anon sees a free name as free');
select tests.logout();

-- Preferences: own rows, upsert, null kept as a value.
select tests.login(:'alice');
select lives_ok($$select set_pref('ui.mode', '"dark"')$$, 'set_pref stores a value');
select lives_ok($$select set_pref('ui.mode', '"light"')$$, 'set_pref replaces it');
select lives_ok($$select set_pref('nav.showChanged', null)$$, 'set_pref stores null');
select results_eq($$select key, value from user_prefs order by key$$,
  $$values ('nav.showChanged'::text, 'null'::jsonb), ('ui.mode', '"light"'::jsonb)$$,
  'the user reads back the latest value of each key, null included');
select throws_ok($$select set_pref('', '1')$$, '22023', null, 'an empty key is refused');
select tests.logout();

select tests.login(:'bob');
select is_empty('select * from user_prefs', 'another user sees none of alice''s preferences');
select tests.logout();

select * from finish();
rollback;
