-- Projects and spaces: a space keeps the kind it was made with; a project's
-- dates are set by its editors, in order, and only as calendar dates.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('rita@example.com', 'Rita Reader') as rita \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset

select tests.login(:'olga');
select create_space('Home', 'organization') as home \gset
select create_space('Club', null) as club \gset
select throws_ok($$select create_space('Odd', 'tribe')$$, '22023',
  'INVALID_ARGUMENT: a space is a family, an organization or a community, not "tribe"', 'an unknown kind is refused');
select is((select type from items where id = :'home'), 'space', 'create_space makes a space');

select create_item('project', 'Kitchen') as project \gset
select version as v0 from items where id = :'project' \gset
select lives_ok(format($$select set_project_dates(%L, null, '2027-03-01')$$, :'project'), 'only an end date');
select results_eq(format('select start_date, end_date from project_details where item_id = %L', :'project'),
  $$values (null::date, '2027-03-01'::date)$$, 'a null start is stored beside the end');
select lives_ok(format($$select set_project_dates(%L, '2027-02-01', '2027-02-01')$$, :'project'),
  'start and end on the same day');
select is((select version from items where id = :'project'), :v0, 'dates leave the version as it was');

select throws_ok(format($$select set_project_dates(%L, %L, %L)$$, :'project', d.s, d.e), '22023', null, d.why)
  from (values ('2027-02-02', '2027-02-01', 'an end before the start is refused'),
               ('infinity', null, 'an infinite start is refused'),
               (null, '10000-01-01', 'a year beyond 9999 is refused')) d (s, e, why);
select throws_ok(format($$select set_project_dates(%L, null, null)$$, :'home'), '22023', null,
  'a space has no project dates');
select results_eq(format('select start_date, end_date from project_details where item_id = %L', :'project'),
  $$values ('2027-02-01'::date, '2027-02-01'::date)$$, 'refused calls change nothing');
select tests.logout();

-- Kinds and the journal, read as the database itself.
select results_eq(format($$select kind from space_details where item_id in (%L, %L) order by item_id = %L desc$$,
    :'home', :'club', :'home'),
  $$values ('organization'), ('family')$$, 'a space has the kind it was made with, family by default');
select ok(exists (select 1 from activity_log where item_id = :'project' and opcode = 'item.updated'),
  'the change is in the journal');

-- A reader may not change the dates, a stranger does not see the project.
insert into item_access (item_id, user_id, level, granted_by) values (:'project', :'rita', 'reader', :'olga');
select tests.login(:'rita');
select throws_ok(format($$select set_project_dates(%L, null, null)$$, :'project'), '42501', null,
  'a reader may not set the dates');
select is((select count(*)::integer from project_details where item_id = :'project'), 1,
  'a reader reads the dates');
select tests.logout();
select tests.login(:'sam');
select throws_ok(format($$select set_project_dates(%L, null, null)$$, :'project'), 'P0002', null,
  'a stranger does not find the project');
select is((select count(*)::integer from project_details where item_id = :'project'), 0,
  'nor read its dates');
select tests.logout();

-- Nesting: a sub-project is listed under its parent (down) and the parent above it (up).
select tests.login(:'olga');
select create_item('project', 'Shelves') as inner \gset
select add_belongs_to(:'inner', :'project');
select results_eq(format('select id, rel_dir from list_my_projects(false, %L)', :'project'),
  format($$values (%L::uuid, 'out')$$, :'inner'), 'the parent lists the sub-project');
select results_eq(format('select id, rel_dir from list_my_projects(false, %L)', :'inner'),
  format($$values (%L::uuid, 'in')$$, :'project'), 'the sub-project lists its parent');
select tests.logout();

select * from finish();
rollback;
