-- Contacts: creating and updating a card with its details, linking it to an
-- account, reading it as a person, listing the caller's cards; refusals for
-- cards of others, wrong types and unknown accounts; a user's footprint.
begin;
select * from no_plan();

select tests.create_user('ann@example.com', 'Ann Keeper') as ann \gset
select tests.create_user('bob@example.com', 'Bob Friend') as bob \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

create function pg_temp.details(p_item uuid) returns text
language sql as $$
  select format('%s|%s|%s|%s|%s|%s', emails, phones, quote_nullable(birthday), quote_nullable(company),
                quote_nullable(position), quote_nullable(linked_user_id))
    from contact_details where item_id = p_item
$$;

-- Creating ---------------------------------------------------------------------------------------

select tests.login(:'ann');
select public.create_contact('  Carol Card ', array[' c@example.com', '', '  ', 'c2@example.com'], array['+1 555'],
                             '1990-03-05', 'Acme', '') as carol \gset
select tests.logout();

select is(pg_temp.details(:'carol'), $${c@example.com,c2@example.com}|{"+1 555"}|'1990-03-05'|'Acme'|NULL|NULL$$,
          'a new card keeps the trimmed non-empty e-mails and phones; an empty position is no position');
select is((select title || ':' || type from items where id = :'carol'), 'Carol Card:contact',
          'the card is a contact item titled with the trimmed name');
select is(app.item_level(:'carol', :'ann'), 'owner', 'its creator owns it');

select tests.login(:'ann');
select public.create_contact('', '{}', '{}', null, null, null) as blank \gset
select tests.logout();
select is((select title from items where id = :'blank'), '(untitled)', 'a blank name is saved as untitled');

select is(tests.try_as(:'ann', format('select public.create_contact(%L, %L, %L, null, null, null)',
                                        'X', array_fill('a@b.c'::text, array[51]), '{}')),
          'INVALID_ARGUMENT', 'more than 50 e-mails are refused');
select is(tests.try_as(:'ann', format('select public.create_contact(%L, %L, %L, null, %L, null)',
                                        'X', '{}', '{}', repeat('x', 301))),
          'INVALID_ARGUMENT', 'a company longer than 300 characters is refused');
select is(tests.try_as(:'waiting', $$select public.create_contact('X', '{}', '{}', null, null, null)$$),
          'NOT_APPROVED', 'an account waiting for approval creates nothing');

-- Updating ---------------------------------------------------------------------------------------

select tests.login(:'ann');
select public.update_contact(:'carol', 1, null, null, array['new@example.com'], null, null, 'Boss', null) as v2 \gset
select tests.logout();
select is(:v2, 2, 'an update answers the new version');
select is(pg_temp.details(:'carol'), $${c@example.com,c2@example.com}|{new@example.com}|'1990-03-05'|'Acme'|'Boss'|NULL$$,
          'null fields stay as they were; given ones change');

select tests.login(:'ann');
select public.update_contact(:'carol', 2, 'Carol C', '{}', null, null, '', null, array['birthday']) as v3 \gset
select tests.logout();
select is(pg_temp.details(:'carol'), $${}|{new@example.com}|NULL|''|'Boss'|NULL$$,
          'an empty list empties it, p_clear clears the birthday, an empty company is kept empty');
select is((select title from items where id = :'carol'), 'Carol C', 'the title changes with the fields');

select is(tests.try_as(:'ann', format('select public.update_contact(%L, 1, %L, null, null, null, null, null)',
                                        :'carol', 'Late')),
          'STALE_VERSION', 'a write against an old version is refused');
select is(tests.try_as(:'ann', format('select public.update_contact(%L, null, null, null, null, null, null, null, %L)',
                                        :'carol', array['emails'])),
          'INVALID_ARGUMENT', 'only birthday, company and position can be cleared');
select is((select title || ':' || version from items where id = :'carol'), 'Carol C:3',
          'refused updates changed nothing');

-- Other users' cards and wrong types -----------------------------------------------------------

select tests.login(:'ann');
select public.create_item('note', 'Not a card') as note \gset
select tests.logout();

select is(tests.try_as(:'bob', format('select public.update_contact(%L, null, %L, null, null, null, null, null)',
                                        :'carol', 'Mine')),
          'NOT_FOUND', 'another user cannot update the card');
select is(tests.try_as(:'bob', format('select * from public.get_person(%L)', :'carol')),
          'NOT_FOUND', 'nor read it as a person');
select is(tests.try_as(:'bob', format('select public.ensure_contact_item(%L)', :'carol')),
          'NOT_FOUND', 'nor make sure of it');
select is(tests.try_as(:'bob', format('select public.link_contact_account(%L, %L)', :'carol', :'bob')),
          'NOT_FOUND', 'nor link it to an account');
select is(tests.try_as(:'ann', format('select * from public.get_person(%L)', :'note')),
          'INVALID_TYPE', 'a note is not a person');
select is(tests.try_as(:'ann', format('select public.link_contact_account(%L, %L)', :'note', :'bob')),
          'INVALID_TYPE', 'nor can it be linked to an account');

-- A reader of a shared card reads it but cannot link or change it.
select tests.login(:'ann');
select count(*) from public.share_apply(:'bob', 'reader', array[:'carol'::uuid]);
select tests.logout();
select tests.login(:'bob');
select public.accept_offer(:'carol', 'reader');
select tests.logout();
select is(tests.try_as(:'bob', format('select * from public.get_person(%L)', :'carol')), 'ok',
          'a reader of the card reads it as a person');
select is(tests.try_as(:'bob', format('select public.link_contact_account(%L, %L)', :'carol', :'bob')),
          'FORBIDDEN', 'a reader cannot link it');
select is(tests.try_as(:'bob', format('select public.update_contact(%L, null, %L, null, null, null, null, null)',
                                        :'carol', 'Mine')),
          'FORBIDDEN', 'nor change it');

-- Linking ------------------------------------------------------------------------------------------

select is(tests.try_as(:'ann', format('select public.link_contact_account(%L, %L)', :'carol', gen_random_uuid())),
          'NOT_FOUND', 'an account that does not exist cannot be linked');
select is(tests.try_as(:'ann', format('select public.link_contact_account(%L, %L)', :'carol', :'waiting')),
          'NOT_FOUND', 'nor one that is not approved yet');
select is(pg_temp.details(:'carol'), $${}|{new@example.com}|NULL|''|'Boss'|NULL$$, 'refused links changed nothing');

select is(tests.try_as(:'ann', format('select public.link_contact_account(%L, %L)', :'carol', :'bob')), 'ok',
          'the owner links the card to an account');
select tests.login(:'ann');
select results_eq(format('select linked_user_id, handle, is_me from public.get_person(%L)', :'carol'),
                  format('values (%L::uuid, %L, false)', :'bob', 'Bob Friend'),
                  'the person names the linked account and its handle');
select results_eq(format('select contact_id from public.get_user_view(%L)', :'bob'),
                  format('values (%L::uuid)', :'carol'), 'the user view finds the linked card');
select results_eq($$select id, linked_user_id, handle from public.list_my_contacts(false) order by title$$,
                  format('values (%L::uuid, null::uuid, null::text), (%L, %L, %L)', :'blank', :'carol', :'bob', 'Bob Friend'),
                  'the caller''s contacts, each with its account if linked, and no folders');
select is((select count(*)::int from public.search_users('bob', 20, true)), 0,
          'an account linked to a card is left out where carded accounts are excluded');
select tests.logout();

select tests.login(:'bob');
select is((select count(*)::int from public.list_my_contacts(false) where id = :'carol'), 1,
          'a card shared with the user is among their contacts');
select is((select is_me from public.get_person(:'carol')), true, 'the card of one''s own account says so');
select tests.logout();

select is(tests.try_as(:'ann', format('select public.link_contact_account(%L, null)', :'carol')), 'ok',
          'a null account unlinks the card');
select is((select linked_user_id from contact_details where item_id = :'carol'), null, 'and the link is gone');
select is(tests.try_as(:'ann', format('select public.ensure_contact_item(%L)', :'carol')), 'ok',
          'the owner makes sure of the card before linking it elsewhere');

-- Footprint -------------------------------------------------------------------------------------------

select tests.login(:'ann');
select public.link_contact_account(:'carol', :'bob');
select public.create_item('note', 'For Bob') as fornote \gset
select count(*) from public.share_apply(:'bob', 'editor', array[:'fornote'::uuid]);
select tests.logout();
insert into items (type, title, created_by, updated_by) values ('chat', 'Ann and Bob', :'ann', :'ann')
returning id as chat \gset
insert into item_access (item_id, user_id, level, granted_by)
values (:'chat', :'ann', 'owner', :'ann'), (:'chat', :'bob', 'owner', :'ann');

select tests.login(:'ann');
select results_eq(
  format('select kind, item_id, level, state from public.user_footprint(%L) order by kind, title', :'bob'),
  format($$values ('card', %L::uuid, 'owner', 'granted'), ('chat', %L, 'owner', 'granted'),
                  ('shared', %L, 'reader', 'granted'), ('shared', %L, 'editor', 'pending')$$,
         :'carol', :'chat', :'carol', :'fornote'),
  'the footprint holds the common chat, the linked card and what was shared, with its state');
select is((select count(*)::int from public.user_footprint(:'ann') where kind <> 'card'), 0,
          'one''s own footprint has no chats or shares with oneself');
select tests.logout();
select is(tests.try_as(:'ann', format('select * from public.user_footprint(%L)', gen_random_uuid())), 'NOT_FOUND',
          'the footprint of an unknown user is refused');
select is(tests.try_as(:'ann', format('select * from public.user_footprint(%L)', :'waiting')), 'NOT_FOUND',
          'as is that of an account not approved yet');
select is(tests.try_as(:'bob', format('select count(*) from public.user_footprint(%L)', :'ann')), 'ok',
          'the other side reads its own footprint of the sharer');
select tests.login(:'bob');
select is((select count(*)::int from public.user_footprint(:'ann') where kind = 'card'), 0,
          'another user''s cards are not in one''s footprint');
select tests.logout();

select * from finish();
rollback;
