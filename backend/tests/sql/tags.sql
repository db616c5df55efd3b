-- Tags: made by name, put on items of several types, counted per type,
-- renamed and deleted everywhere; each user addresses only their own tags.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset

select tests.login(:'olga');
select create_item('note', 'Recipe') as note \gset
select create_item('list', 'Groceries') as list \gset
select create_item('project', 'Kitchen') as project \gset
select tag_item(:'note', 'Food', '#66bb6a');
select tag_item(:'list', ' food ', '#ef5350');
select tag_item(:'project', 'Food', null);
select tag_item(:'note', 'Food', null);
select tag_item(:'note', 'Later', null);
select id as food from list_tags() where name = 'Food' \gset
select results_eq($$select name, color from list_tags() order by name$$,
  $$values ('Food', '#66bb6a'), ('Later', null::text)$$,
  'tagging by a new name makes the tag with the colour; the same name in another case is the same tag');
select results_eq(format('select name from item_tags_of(%L) order by name', :'note'),
  $$values ('Food'), ('Later')$$, 'an item lists the tags it carries, each once');
select results_eq($$select item_type, cnt from tag_type_counts() where tag_id = (select id from list_tags() where name = 'Food') order by item_type$$,
  $$values ('list', 1::bigint), ('note', 1::bigint), ('project', 1::bigint)$$, 'counts per type');
select throws_ok($$select create_tag('FOOD', null)$$, '23505', null, 'a second tag of the same name is refused');
select throws_ok(format('select tag_item(%L, %L, null)', :'food', 'Later'), '22023', null, 'a tag carries no tag');
select tests.logout();

-- Sam has a tag of the same name; neither sees or changes the other's.
select tests.login(:'sam');
select create_item('note', 'Sam note') as sam_note \gset
select tag_item(:'sam_note', 'Food', null);
select is((select count(*)::integer from list_tags()), 1, 'Sam sees only his own tag');
select throws_ok(format('select tag_item(%L, %L, null)', :'note', 'Food'), 'P0002', null,
  'and cannot tag an item he cannot see');
select tests.logout();

select tests.login(:'olga');
select lives_ok($$select rename_tag('food', 'Meals')$$, 'a tag is renamed by its name, in any case');
select results_eq(format($$select count(*)::integer from (
    select 1 from item_tags_of(%L) where name = 'Meals' union all
    select 1 from item_tags_of(%L) where name = 'Meals' union all
    select 1 from item_tags_of(%L) where name = 'Meals') x$$, :'note', :'list', :'project'),
  $$values (3)$$, 'every tagged item of every type carries the new name');
select throws_ok($$select rename_tag('Meals', 'later')$$, '23505', null, 'not to the name of another tag');
select throws_ok($$select rename_tag('Food', 'Other')$$, 'P0002', null, 'the old name is gone');
select lives_ok($$select set_tag_color((select id from list_tags() where name = 'Meals'), '#42a5f5')$$, 'colour set');
select throws_ok($$select set_tag_color((select id from list_tags() where name = 'Meals'), 'blue')$$, '22023', null,
  'a colour is #rrggbb');
select lives_ok(format('select untag_item(%L, %L)', :'project', 'meals'), 'untagging by name');
select is((select count(*)::integer from item_tags_of(:'project')), 0, 'the project carries it no more');
select lives_ok($$select delete_tag('Meals')$$, 'deleting a tag');
select is((select count(*)::integer from list_tags() where name = 'Meals'), 0, 'the tag is gone');
select is((select count(*)::integer from item_tags_of(:'note')), 1, 'the note keeps only its other tag');
select is((select count(*)::integer from item_tags_of(:'list')), 0, 'the list carries none');
select tests.logout();
select is((select count(*)::integer from relations where kind = 'tagged' and from_id in (:'note', :'list', :'project')), 1,
  'no relation to the deleted tag is left');

select tests.login(:'sam');
select is((select count(*)::integer from list_tags() where name = 'Food'), 1, 'Sam''s tag of the old name is untouched');
select tests.logout();

select * from finish();
rollback;
