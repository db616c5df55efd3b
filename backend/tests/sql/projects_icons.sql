-- Project and space icons: only known names are stored, only by an editor,
-- only on projects and spaces, and the section reads carry them.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('rita@example.com', 'Rita Reader') as rita \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset

select tests.login(:'olga');
select create_item('project', 'Garage') as project \gset
select create_space('Home', 'family') as space \gset
select create_item('note', 'Plans') as note \gset
select version as v0 from items where id = :'project' \gset
select tests.logout();

insert into item_access (item_id, user_id, level, granted_by) values (:'project', :'rita', 'reader', :'olga');

-- Who may set which icon on what: the answer of each call, a refusal by its code word.
create temp table icon_cases (who uuid, item uuid, icon text, answer text, why text);
insert into icon_cases values
  (:'olga', :'project', 'rocket', 'ok', 'the owner sets a project icon'),
  (:'olga', :'space', 'family', 'ok', 'the owner sets a space icon'),
  (:'olga', :'project', 'Rocket', 'INVALID_ARGUMENT', 'names are exact, case included'),
  (:'olga', :'project', 'rocket ', 'INVALID_ARGUMENT', 'no padding around a name'),
  (:'olga', :'project', '', 'INVALID_ARGUMENT', 'an empty name is not an icon'),
  (:'olga', :'project', '<svg onload=x>', 'INVALID_ARGUMENT', 'markup is not an icon'),
  (:'olga', :'project', repeat('x', 5000), 'INVALID_ARGUMENT', 'a long text is refused'),
  (:'olga', :'note', 'rocket', 'INVALID_TYPE', 'a note has no icon'),
  (:'rita', :'project', 'home', 'FORBIDDEN', 'a reader may not change it'),
  (:'sam', :'project', 'home', 'NOT_FOUND', 'a stranger does not find the project');
grant select on icon_cases to authenticated;

select is(tests.try_as(c.who, format('select set_item_icon(%L, %L)', c.item, c.icon)), c.answer, c.why)
  from icon_cases c;

select results_eq(format('select icon from project_details where item_id = %L', :'project'),
  $$values ('rocket')$$, 'refused calls leave the stored icon as it was');
select is((select version from items where id = :'project'), :v0, 'an icon leaves the version as it was');
select ok(exists (select 1 from activity_log where item_id = :'project' and details ->> 'icon' = 'rocket'),
  'the change is in the journal');

-- The table refuses unknown names even from a direct write.
select throws_ok(format($$update project_details set icon = 'skull' where item_id = %L$$, :'project'),
  '23514', null, 'the project table keeps only known names');
select throws_ok(format($$update space_details set icon = 'x' where item_id = %L$$, :'space'),
  '23514', null, 'the space table keeps only known names');

-- The reads carry the icon; null brings back the type's own.
select tests.login(:'olga');
select results_eq(format('select icon from list_my_projects() where id = %L', :'project'),
  $$values ('rocket')$$, 'the projects read carries the icon');
select results_eq(format('select icon from list_my_spaces() where id = %L', :'space'),
  $$values ('family')$$, 'the spaces read carries the icon');
select lives_ok(format('select set_item_icon(%L, null)', :'project'), 'null clears the icon');
select results_eq(format('select icon from list_my_projects() where id = %L', :'project'),
  $$values (null::text)$$, 'a cleared icon reads as null');
select set_item_icon(:'project', 'work');
select tests.logout();

insert into item_access (item_id, user_id, level, granted_by) values (:'space', :'rita', 'reader', :'olga');
select tests.login(:'rita');
select results_eq(format('select icon from space_details where item_id = %L', :'space'),
  $$values ('family')$$, 'a reader reads the space icon from its table');
select results_eq(format('select icon from list_my_projects() where id = %L', :'project'),
  $$values ('work')$$, 'a reader reads the icon with the row');
select tests.logout();

select tests.login(:'sam');
select is_empty(format('select icon from space_details where item_id = %L', :'space'),
  'a stranger reads nothing of the space');
select tests.logout();

select * from finish();
rollback;
