-- Sharing by offers: share → accept → read → raise → revoke; what each access
-- level may do; what a revoke takes back; co-ownership; bad input; blocked
-- and trusted senders.
begin;
select * from no_plan();

select tests.create_user('ann@example.com', 'Ann Owner') as ann \gset
select tests.create_user('bob@example.com', 'Bob Reader') as bob \gset
select tests.create_user('cat@example.com', 'Cat Coowner') as cat \gset
select tests.create_user('dan@example.com', 'Dan Stranger') as dan \gset
select tests.create_user('wait@example.com', 'Will Waiting', false) as waiting \gset

-- Reads that come back empty and shares with failed rows count as refusals.
create function pg_temp.must_read(p_item uuid) returns void
language plpgsql as $$
begin
  if not exists (select from public.get_item(p_item)) then
    raise exception 'NOT_FOUND: nothing read';
  end if;
end
$$;
create function pg_temp.must_share(p_target uuid, p_level text, p_items uuid[]) returns void
language plpgsql as $$
declare
  v_err text;
begin
  select r.err into v_err from public.share_apply(p_target, p_level, p_items) r
   where not r.ok and r.err <> 'ROLLED_BACK' limit 1;
  if v_err is not null then
    raise exception '%', v_err;
  end if;
end
$$;
-- The user's access and offers, to show that a refused call changed nothing.
create function pg_temp.state_of(p_user uuid) returns text
language sql as $$
  select coalesce(string_agg(x, ',' order by x), '')
    from (select 'a:' || item_id || ':' || level || ':' || coalesce(renounced_at::text, '') as x
            from item_access where user_id = p_user
          union all
          select 'o:' || item_id || ':' || level || ':' || hidden from access_offers where user_id = p_user) s
$$;
create function pg_temp.level_of(p_item uuid, p_user uuid) returns text
language sql as $$ select app.item_level(p_item, p_user) $$;

-- A project with two notes in it, a note linked to the project, and an
-- unrelated note of the same owner.
select tests.item(:'ann', 'project', 'Garden') as proj \gset
select tests.item(:'ann', 'note', 'Seeds') as n1 \gset
select tests.item(:'ann', 'note', 'Tools') as n2 \gset
select tests.item(:'ann', 'note', 'Diary') as other \gset
select tests.item(:'ann', 'tag', 'green') as tag \gset
insert into relations (from_id, to_id, kind) values
  (:'n1', :'proj', 'belongs_to'), (:'n2', :'proj', 'belongs_to'), (:'tag', :'proj', 'tagged');

-- What the offer takes along ------------------------------------------------------------------------
select tests.login(:'ann');
select results_eq(
  $$select title, shareable, reason from share_preview('$$ || :'proj' || $$') order by title$$,
  $$values ('Garden'::text, true, null::text), ('Seeds', true, null), ('Tools', true, null), ('green', false, 'type')$$,
  'the project bundle holds its notes and shows its tag as not shareable; the unrelated note stays out');
select results_eq(
  $$select title from share_candidates('note') order by title$$,
  $$values ('Diary'::text), ('Seeds'), ('Tools')$$,
  'the candidates of a section are the owner''s items of that section');
select tests.logout();
select is(tests.try_as(:'bob', format('select * from share_preview(%L)', :'proj')), 'NOT_FOUND',
  'someone without access gets no preview of the bundle');

-- Share → pending → accept → read ------------------------------------------------------------------
select is(tests.try_as(:'ann', format('select pg_temp.must_share(%L, %L, array[%L, %L, %L]::uuid[])',
  :'bob', 'reader', :'proj', :'n1', :'n2')), 'ok', 'Ann offers the project with its notes to Bob as reader');
select tests.login(:'bob');
select is_empty(format('select * from get_item(%L)', :'proj'), 'an offer alone grants nothing');
select results_eq(
  'select title, level, hidden, from_name from my_pending_offers() order by title',
  $$values ('Garden'::text, 'reader'::text, false, 'Ann Owner'::text),
           ('Seeds', 'reader', false, 'Ann Owner'), ('Tools', 'reader', false, 'Ann Owner')$$,
  'Bob sees the three pending offers');
select results_eq(format('select title, level, owner_name from get_offer_preview(%L)', :'proj'),
  $$values ('Garden'::text, 'reader'::text, 'Ann Owner'::text)$$, 'and a preview of the project');
select tests.logout();
select tests.login(:'ann');
select results_eq(format('select display_name, level, state from grantees_of(%L)', :'proj'),
  $$values ('Bob Reader'::text, 'reader'::text, 'pending'::text)$$, 'Ann sees Bob as a pending grantee');
select results_eq(
  format('select id::text, level, state from share_existing_access(%L, array[%L, %L]::uuid[]) e (id, level, state)',
         :'bob', :'proj', :'other'),
  format($$values (%L, 'reader'::text, 'pending'::text)$$, :'proj'),
  'the existing access names the pending offer and nothing for the unrelated note');
select tests.logout();

select is(tests.try_as(:'bob', format('select accept_offer(%L, %L)', :'proj', 'reader')), 'ok',
  'Bob accepts the project offer');
select results_eq(
  format('select pg_temp.level_of(x, %L) from unnest(array[%L, %L, %L, %L]::uuid[]) x', :'bob', :'proj', :'n1', :'n2', :'other'),
  $$values ('reader'::text), ('reader'), ('reader'), (null)$$,
  'accepting the project took its notes along, and nothing else');
select is(tests.try_as(:'bob', format('select pg_temp.must_read(%L)', :'n1')), 'ok', 'Bob reads a note');
select is(tests.try_as(:'bob', format('select update_item(%L, null, %L, null)', :'n1', 'Mine now')), 'FORBIDDEN',
  'but cannot edit it');
select tests.login(:'bob');
select is_empty('select * from my_pending_offers()', 'no offer is left pending');
select tests.logout();

-- Raising the level is a new offer, accepted the same way.
select is(tests.try_as(:'ann', format('select pg_temp.must_share(%L, %L, array[%L, %L, %L]::uuid[])',
  :'bob', 'editor', :'proj', :'n1', :'n2')), 'ok', 'Ann offers Bob the editor level');
select is(pg_temp.level_of(:'n1', :'bob'), 'reader', 'Bob reads until he accepts');
select is(tests.try_as(:'bob', format('select accept_offer(%L, %L)', :'n2', 'reader')), 'OFFER_CHANGED',
  'accepting at a level the offer no longer has is refused');
select is(tests.try_as(:'bob', format('select accept_offer(%L, %L)', :'n2', 'editor')), 'ok',
  'accepting at the offered level works from any item of the bundle');
select is(tests.try_as(:'bob', format('select update_item(%L, null, %L, null)', :'n1', 'Seeds and bulbs')), 'ok',
  'now Bob edits');

-- Revoking takes back what the offer took along, and nothing else ------------------------------------
select is(tests.try_as(:'ann', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'bob', 'reader', :'other')),
  'ok', 'Ann shares the unrelated note on its own');
select is(tests.try_as(:'bob', format('select accept_offer(%L, %L)', :'other', 'reader')), 'ok', 'Bob accepts it');
-- A note Bob was given separately and that is in the project too stays.
select tests.item(:'ann', 'note', 'Compost') as n3 \gset
insert into relations (from_id, to_id, kind) values (:'n3', :'proj', 'belongs_to');
select is(tests.try_as(:'ann', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'bob', 'commenter', :'n3')),
  'ok', 'Ann offers Bob one more note of the project');
select is(tests.try_as(:'ann', format('select revoke_access(%L, %L)', :'bob', :'n1')), 'ok',
  'Ann revokes Bob from one note of the bundle');
select results_eq(
  format('select pg_temp.level_of(x, %L) from unnest(array[%L, %L, %L, %L]::uuid[]) x', :'bob', :'proj', :'n1', :'n2', :'other'),
  $$values (null::text), (null), (null), ('reader')$$,
  'Bob lost the whole project bundle and kept the separately shared note');
select tests.login(:'bob');
select results_eq('select title, level from my_pending_offers()', $$values ('Compost'::text, 'commenter'::text)$$,
  'an offer made apart from the revoked bundle still stands');
select is_empty(format('select * from get_item(%L)', :'proj'), 'Bob reads the project no longer');
select tests.logout();
select is(tests.try_as(:'ann', format('select revoke_access(%L, %L)', :'bob', :'proj')), 'NOT_FOUND',
  'revoking what is already gone says so');
select is(tests.try_as(:'ann', format('select revoke_access(%L, %L)', :'bob', :'n3')), 'ok',
  'revoking a pending offer withdraws it');
select tests.login(:'bob');
select is_empty('select * from my_pending_offers()', 'the withdrawn offer is gone');
select is_empty(format('select * from get_offer_preview(%L)', :'n3'), 'and so is its preview');
select tests.logout();

-- The access matrix ----------------------------------------------------------------------------------
-- One project per level that Bob holds on it; a reader Dan to revoke; Bob's
-- own note to file into the project.
select tests.item(:'ann', 'project', 'Level none') as m_none \gset
select tests.item(:'ann', 'project', 'Level reader') as m_reader \gset
select tests.item(:'ann', 'project', 'Level editor') as m_editor \gset
select tests.item(:'ann', 'project', 'Level owner') as m_owner \gset
select tests.item(:'bob', 'note', 'Bob''s note') as bobnote \gset
insert into item_access (item_id, user_id, level) values
  (:'m_reader', :'bob', 'reader'), (:'m_editor', :'bob', 'editor'), (:'m_owner', :'bob', 'owner'),
  (:'m_none', :'dan', 'reader'), (:'m_reader', :'dan', 'reader'), (:'m_editor', :'dan', 'reader'), (:'m_owner', :'dan', 'reader');

create temp table matrix (lvl text, family text, call text, expected text);
insert into matrix
select l.lvl, f.family, format(f.tmpl, l.id, :'bobnote', :'cat', :'dan'), e.expected
  from (values ('none', :'m_none'), ('reader', :'m_reader'), ('editor', :'m_editor'), ('owner', :'m_owner'))
         l (lvl, id)
  cross join (values
    (1, 'read', 'select pg_temp.must_read(%1$L)'),
    (2, 'write', 'select update_item(%1$L, null, ''Renamed'', null)'),
    (3, 'link', 'select add_belongs_to(%2$L, %1$L)'),
    (4, 'share', 'select pg_temp.must_share(%3$L, ''reader'', array[%1$L]::uuid[])'),
    (5, 'revoke', 'select revoke_access(%4$L, %1$L)'),
    (6, 'trash', 'select renounce_owner(%1$L)')) f (n, family, tmpl)
  join (values
    ('none', 'read', 'NOT_FOUND'), ('none', 'write', 'NOT_FOUND'), ('none', 'link', 'NOT_FOUND'),
    ('none', 'share', 'NOT_FOUND'), ('none', 'revoke', 'NOT_FOUND'), ('none', 'trash', 'NOT_FOUND'),
    ('reader', 'read', 'ok'), ('reader', 'write', 'FORBIDDEN'), ('reader', 'link', 'FORBIDDEN'),
    ('reader', 'share', 'NOT_OWNER'), ('reader', 'revoke', 'FORBIDDEN'), ('reader', 'trash', 'FORBIDDEN'),
    ('editor', 'read', 'ok'), ('editor', 'write', 'ok'), ('editor', 'link', 'ok'),
    ('editor', 'share', 'NOT_OWNER'), ('editor', 'revoke', 'FORBIDDEN'), ('editor', 'trash', 'FORBIDDEN'),
    ('owner', 'read', 'ok'), ('owner', 'write', 'ok'), ('owner', 'link', 'ok'),
    ('owner', 'share', 'ok'), ('owner', 'revoke', 'ok'), ('owner', 'trash', 'ok')) e (lvl, family, expected)
    on e.lvl = l.lvl and e.family = f.family
 order by l.lvl, f.n;

select is(tests.try_as(:'bob', m.call), m.expected, format('%s may %s: %s', m.lvl, m.family, m.expected))
  from matrix m order by m.lvl, m.family = 'trash', m.family;
select is(pg_temp.level_of(:'m_owner', :'ann'), 'owner', 'the co-owner''s trash leaves the item with Ann');
select results_eq(
  format('select pg_temp.level_of(x, %L) from unnest(array[%L, %L, %L, %L]::uuid[]) x', :'dan', :'m_none', :'m_reader', :'m_editor', :'m_owner'),
  $$values ('reader'::text), ('reader'), ('reader'), (null)$$,
  'only the owner''s revoke took Dan''s access');

-- Bad input: refused with a clear message, nothing changed ----------------------------------------
select pg_temp.state_of(:'bob') || '|' || pg_temp.state_of(:'cat') || '|' || pg_temp.state_of(:'ann') as before \gset
create temp table bad (who uuid, call text, expected text, why text);
insert into bad values
  (:'bob', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'cat', 'reader', :'other'), 'NOT_OWNER',
   'sharing an item one only reads'),
  (:'cat', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'bob', 'reader', :'other'), 'NOT_FOUND',
   'sharing an item one cannot see'),
  (:'ann', format('select pg_temp.must_share(%L, %L, array[%L, %L]::uuid[])', :'cat', 'reader', :'other', :'bobnote'),
   'NOT_FOUND', 'a bundle with one item not the sharer''s'),
  (:'ann', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'cat', 'reader', :'tag'), 'NOT_SHAREABLE',
   'sharing a tag'),
  (:'ann', format('select * from share_apply(%L, %L, array[%L]::uuid[])', :'ann', 'reader', :'other'), 'INVALID_ARGUMENT',
   'sharing to oneself'),
  (:'ann', format('select * from share_apply(%L, %L, array[%L]::uuid[])', gen_random_uuid(), 'reader', :'other'),
   'NOT_FOUND', 'sharing to a user who does not exist'),
  (:'ann', format('select * from share_apply(%L, %L, array[%L]::uuid[])', :'waiting', 'reader', :'other'),
   'UNREACHABLE', 'sharing to an account not yet approved'),
  (:'ann', format('select * from share_apply(%L, %L, array[%L]::uuid[])', :'cat', 'admin', :'other'), 'INVALID_LEVEL',
   'sharing at an unknown level'),
  (:'ann', format('select * from share_apply(%L, %L, array[]::uuid[])', :'cat', 'reader'), 'INVALID_ARGUMENT',
   'sharing nothing'),
  (:'bob', format('select accept_offer(%L, %L)', :'other', 'reader'), 'NO_OFFER', 'accepting an offer twice'),
  (:'bob', format('select decline_offer(%L)', :'other'), 'NO_OFFER', 'declining an offer already accepted'),
  (:'ann', format('select accept_ownership(%L)', :'other'), 'NO_OFFER', 'accepting an offer that does not exist'),
  (:'waiting', 'select * from my_pending_offers()', 'NOT_APPROVED', 'an account waiting for approval');
select is(tests.try_as(b.who, b.call), b.expected, b.why || ' is refused') from bad b;
select is(pg_temp.state_of(:'bob') || '|' || pg_temp.state_of(:'cat') || '|' || pg_temp.state_of(:'ann'), :'before',
  'none of the refused calls changed any access or offer');

-- The whole bundle or nothing: the owned item comes back rolled back.
select tests.login(:'ann');
select results_eq(format('select ok, split_part(err, '':'', 1) from share_apply(%L, %L, array[%L, %L]::uuid[]) order by err',
                         :'cat', 'reader', :'other', :'bobnote'),
  $$values (false, 'NOT_FOUND'), (false, 'ROLLED_BACK')$$, 'a failing bundle reports the failure and the rolled-back rest');
select tests.logout();

-- Someone else's offer.
select is(tests.try_as(:'ann', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'bob', 'reader', :'n2')),
  'ok', 'Ann offers Bob a note');
select is(tests.try_as(:'cat', format('select accept_offer(%L, %L)', :'n2', 'reader')), 'NO_OFFER',
  'Cat cannot accept the offer made to Bob');
select is(pg_temp.level_of(:'n2', :'cat'), null, 'and gets nothing from trying');
select is(tests.try_as(:'cat', format('select hide_offer(%L, %L, true)', :'ann', :'n2')), 'NO_OFFER',
  'nor hide it');

-- Hiding and showing an offer again.
select is(tests.try_as(:'bob', format('select hide_offer(%L, %L, true)', :'ann', :'n2')), 'ok', 'Bob hides the offer');
select tests.login(:'bob');
select results_eq('select title, owner_id, from_name from my_hidden_offers()',
  format($$values ('Tools'::text, %L::uuid, 'Ann Owner'::text)$$, :'ann'), 'it is among the hidden invitations');
select results_eq('select title, hidden from my_pending_offers()', $$values ('Tools'::text, true)$$,
  'and marked hidden among the pending ones');
select hide_offer(:'ann', :'n2', false);
select is_empty('select * from my_hidden_offers()', 'shown again, it leaves the hidden invitations');
select decline_offer(:'n2');
select is_empty('select * from my_pending_offers()', 'declined, it is gone');
select tests.logout();
select is(pg_temp.level_of(:'n2', :'bob'), null, 'and declining granted nothing');

-- Co-ownership ---------------------------------------------------------------------------------------
select tests.item(:'ann', 'note', 'Shared deed') as deed \gset
select is(tests.try_as(:'ann', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'cat', 'owner', :'deed')),
  'ok', 'Ann offers Cat co-ownership');
select is(tests.try_as(:'cat', format('select accept_offer(%L, %L)', :'deed', 'owner')), 'INVALID_ARGUMENT',
  'an ownership offer is not accepted as a plain one');
select is(tests.try_as(:'cat', format('select accept_ownership(%L)', :'deed')), 'ok', 'Cat accepts co-ownership');
select tests.login(:'cat');
select results_eq(format('select name, is_me from item_owners(array[%L]::uuid[])', :'deed'),
  $$values ('Cat Coowner'::text, true), ('Ann Owner', false)$$, 'the owners list the caller first');
select tests.logout();
select is(tests.try_as(:'ann', format('select revoke_access(%L, %L)', :'cat', :'deed')), 'FORBIDDEN',
  'co-ownership cannot be revoked');
select is(tests.try_as(:'ann', format('select renounce_owner(%L)', :'deed')), 'ok', 'Ann trashes the item');
select is(tests.try_as(:'cat', format('select pg_temp.must_read(%L)', :'deed')), 'ok', 'Cat keeps it');

-- Blocked and trusted senders ------------------------------------------------------------------------
select tests.item(:'dan', 'note', 'Spam') as spam \gset
select tests.item(:'dan', 'note', 'Old spam') as oldspam \gset
select is(tests.try_as(:'dan', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'bob', 'reader', :'oldspam')),
  'ok', 'Dan offers Bob a note before Bob blocks him');
select is(tests.try_as(:'bob', format('select set_intake_rule(%L, %L, null, %L, %L)', 'issuer', 'auto_decline', 'auto_decline', :'dan')),
  'ok', 'Bob blocks Dan');
select is(tests.try_as(:'dan', format('select * from share_apply(%L, %L, array[%L]::uuid[])', :'bob', 'reader', :'spam')),
  'UNREACHABLE', 'Dan''s new offer is refused');
select is(tests.try_as(:'dan', format('select * from share_apply(%L, %L, array[%L]::uuid[])', :'bob', 'owner', :'spam')),
  'UNREACHABLE', 'an ownership offer too');
select tests.login(:'dan');
select results_eq(format('select reachable from my_user_relation(%L)', :'bob'), 'values (false)',
  'Dan sees that Bob cannot be sent to');
select tests.logout();
select tests.login(:'bob');
select results_eq('select title from my_pending_offers()', $$values ('Old spam'::text)$$,
  'the offer made before the block is still pending, the refused one never arrived');
select results_eq(format('select trust from my_user_relation(%L)', :'dan'), $$values ('blocked'::text)$$,
  'the relation says blocked');
select is(reevaluate_offers_from(:'dan'), 1, 'applying the block to what is pending declines one offer');
select is_empty('select * from my_pending_offers()', 'nothing from Dan is left');
select tests.logout();
select is(pg_temp.level_of(:'oldspam', :'bob'), null, 'and Bob got nothing from Dan');

select tests.item(:'cat', 'note', 'Recipe') as c_read \gset
select tests.item(:'cat', 'note', 'Menu') as c_edit \gset
select tests.item(:'cat', 'note', 'Kitchen') as c_own \gset
select is(tests.try_as(:'bob', format('select set_intake_rule(%L, %L, %L, %L, %L)', 'issuer', 'auto_accept', 'reader', 'ask', :'cat')),
  'ok', 'Bob trusts Cat to read');
select is(tests.try_as(:'cat', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'bob', 'reader', :'c_read')),
  'ok', 'Cat offers a note to read');
select is(tests.try_as(:'cat', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'bob', 'editor', :'c_edit')),
  'ok', 'and one to edit');
select is(tests.try_as(:'cat', format('select pg_temp.must_share(%L, %L, array[%L]::uuid[])', :'bob', 'owner', :'c_own')),
  'ok', 'and one to co-own');
select results_eq(
  format('select pg_temp.level_of(x, %L) from unnest(array[%L, %L, %L]::uuid[]) x', :'bob', :'c_read', :'c_edit', :'c_own'),
  $$values ('reader'::text), (null), (null)$$, 'the trust rule accepted only the reader offer it names');
select tests.login(:'bob');
select results_eq('select title, level from my_pending_offers() order by title',
  $$values ('Kitchen'::text, 'owner'::text), ('Menu', 'editor')$$, 'the others wait for Bob');
select results_eq(format('select pinned, trust, reachable from my_user_relation(%L)', :'cat'),
  $$values (false, 'reader'::text, true)$$, 'the relation shows the trust');
select set_intake_rule('issuer', 'auto_accept', 'editor', 'ask', :'cat');
select is(reevaluate_offers_from(:'cat'), 1, 'raising the trust to editing and applying it accepts one offer');
select results_eq('select title from my_pending_offers()', $$values ('Kitchen'::text)$$,
  'co-ownership still waits: only ownership trust accepts it');
select remove_intake_rule('issuer', :'cat');
select results_eq(format('select trust from my_user_relation(%L)', :'cat'), $$values ('neutral'::text)$$,
  'without a rule the trust is neutral');
select tests.logout();
select is(pg_temp.level_of(:'c_edit', :'bob'), 'editor', 'Bob edits the menu');
select is(tests.try_as(:'bob', format('select set_intake_rule(%L, %L, %L, %L, %L)', 'issuer', 'auto_accept', 'owner', 'ask', :'cat')),
  'INVALID_LEVEL', 'a rule cannot accept plain offers up to ownership');
select is(tests.try_as(:'bob', format('select set_intake_rule(%L, %L, null, %L, %L)', 'issuer', 'auto_decline', 'auto_decline', :'bob')),
  'INVALID_ARGUMENT', 'a rule cannot name oneself');

-- A user's access as the owner sees it; the user's own view ----------------------------------------
select tests.login(:'ann');
select results_eq(format('select title, level, state from items_shared_with(%L) order by title', :'bob'),
  $$values ('Diary'::text, 'reader'::text, 'granted'::text), ('Level reader', 'reader', 'granted'),
           ('Renamed', 'editor', 'granted')$$,
  'Ann sees what her items give Bob (the project he renamed, not the one he gave up), and not what Bob holds from others');
select results_eq(format('select title, level, state from items_shared_with(%L) order by title', :'dan'),
  $$values ('Level none'::text, 'reader'::text, 'granted'::text), ('Level reader', 'reader', 'granted'),
           ('Renamed', 'reader', 'granted')$$,
  'and what they give Dan after the revoke');
select results_eq(format('select display_name, is_me, contact_id from get_user_view(%L)', :'bob'),
  $$values ('Bob Reader'::text, false, null::uuid)$$, 'Ann views Bob, who is on none of her cards');
select is_empty(format('select * from get_user_view(%L)', :'waiting'), 'an account waiting for approval is not shown');
select tests.logout();
select tests.item(:'ann', 'contact', 'Robert (neighbour)') as card \gset
insert into contact_details (item_id, linked_user_id) values (:'card', :'bob')
  on conflict (item_id) do update set linked_user_id = excluded.linked_user_id;
select tests.login(:'ann');
select results_eq(format('select contact_item_id::text, contact_name from get_user_view(%L)', :'bob'),
  format($$values (%L, 'Robert (neighbour)'::text)$$, :'card'), 'with a linked card the view names it');
select tests.logout();

-- Finding users and the pin -------------------------------------------------------------------------
select tests.login(:'bob');
select results_eq($$select display_name from search_users('own', 20, false)$$,
  $$values ('Ann Owner'::text), ('Cat Coowner')$$, 'users are found by a part of their name');
select is_empty($$select * from search_users('Bob', 20, false)$$, 'the caller is not among the hits');
select is_empty($$select * from search_users('Will', 20, false)$$, 'nor an account waiting for approval');
select set_connection(:'ann', 1);
select results_eq(format('select pinned from my_user_relation(%L)', :'ann'), 'values (true)', 'Bob pins Ann');
select results_eq('select display_name, trust, reachable from list_my_users() order by display_name',
  $$values ('Ann Owner'::text, 'neutral'::text, true), ('Cat Coowner', 'neutral', true), ('Dan Stranger', 'blocked', true)$$,
  'Bob''s users: those he pinned, has rules for or shares items with');
select remove_connection(:'ann');
select results_eq(format('select pinned from my_user_relation(%L)', :'ann'), 'values (false)', 'and unpins her');
select tests.logout();
select is(tests.try_as(:'bob', format('select set_connection(%L, 1)', :'bob')), 'INVALID_ARGUMENT',
  'nobody connects to themselves');

select * from finish();
rollback;
