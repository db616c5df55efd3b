-- Tasks: fields and when a task was closed, the section read's task columns,
-- the level each call needs, assignment answered by the assignee, and the
-- placement into projects with its two-step removal.
begin;
select * from no_plan();

select tests.create_user('olga@example.com', 'Olga Owner') as olga \gset
select tests.create_user('eve@example.com', 'Eve Editor') as eve \gset
select tests.create_user('rita@example.com', 'Rita Reader') as rita \gset
select tests.create_user('sam@example.com', 'Sam Stranger') as sam \gset
select tests.create_user('pia@example.com', 'Pia Pending', false) as pia \gset

-- Fails unless a call answered what was expected.
create function pg_temp.expect(p_got text, p_want text) returns void
language plpgsql as $$
begin
  if p_got is distinct from p_want then
    raise exception 'UNEXPECTED: % instead of %', p_got, p_want;
  end if;
end
$$;

-- Fields and completion -------------------------------------------------------------------------
select tests.login(:'olga');
select create_task('  Paint the fence ', '2026-05-01', '2026-05-03', '', 3) as task \gset
select create_task('Buy paint', null, null, 'done', null) as done_task \gset
select create_item('project', 'House') as proj \gset
select results_eq(format('select i.title, d.status, d.priority, d.start_at, d.due_at, d.completed_at is null
                            from items i join task_details d on d.item_id = i.id where i.id = %L', :'task'),
  $$values ('Paint the fence'::text, 'todo'::text, 3, '2026-05-01'::timestamptz, '2026-05-03'::timestamptz, true)$$,
  'creation trims the title, takes the dates and priority and starts as todo');
select isnt((select completed_at from task_details where item_id = :'done_task'), null,
  'a task created done records when');
select throws_ok($$select create_task('x', '2026-05-03', '2026-05-01', null, null)$$, '22023', null,
  'a due date before the start is refused');
select throws_ok($$select create_task('x', null, null, 'someday', null)$$, '22023', null, 'an unknown status is refused');
select throws_ok($$select create_task('x', null, null, null, 7)$$, '22023', null, 'a priority outside 1..3 is refused');

select version as v1 from items where id = :'task' \gset
select is(update_task_details(:'task', :v1, 'done', null, null, null, null), :v1 + 1,
  'a field write answers the new version');
select isnt((select completed_at from task_details where item_id = :'task'), null, 'closing records when');
select completed_at as closed_at from task_details where item_id = :'task' \gset
select update_task_details(:'task', :v1 + 1, 'cancelled', null, null, null, null);
select is((select completed_at from task_details where item_id = :'task'), :'closed_at'::timestamptz,
  'moving between closed states keeps the first stamp');
select throws_ok(format('select update_task_details(%L, %s, %L, null, null, null, null)', :'task', :v1, 'todo'),
  'P0001', null, 'a stale version is refused');
select update_task_details(:'task', :v1 + 2, 'todo', null, null, null, array['priority', 'due_at']);
select results_eq(format('select status, priority, start_at, due_at, completed_at from task_details where item_id = %L', :'task'),
  $$values ('todo'::text, null::integer, '2026-05-01'::timestamptz, null::timestamptz, null::timestamptz)$$,
  'reopening clears the stamp; cleared fields are emptied and the others kept');
select throws_ok(format('select update_task_details(%L, null, null, null, null, null, array[%L])', :'task', 'status'),
  '22023', null, 'only priority and the dates are cleared');
select throws_ok(format('select update_task_details(%L, null, null, null, null, %L, null)', :'task', '2026-04-01'),
  '22023', null, 'a due date moved before the start is refused');
select throws_ok(format('select update_task_details(%L, null, %L, null, null, null, null)', :'proj', 'done'),
  '22023', null, 'only tasks have task fields');

select create_task('Sub', null, '2026-05-02', 'in_progress', 1) as sub \gset
select add_belongs_to(:'sub', :'task');
select results_eq(format($$select title, version, status, priority, due_at, completed_at is not null, parents
                             from list_my_tasks(true) where id in (%L, %L) order by title$$, :'sub', :'done_task'),
  format($$values ('Buy paint'::text, 1, 'done'::text, null::integer, null::timestamptz, true, null::jsonb),
                  ('Sub', 1, 'in_progress', 1, '2026-05-02'::timestamptz, false, jsonb_build_array(jsonb_build_object('id', %L::uuid, 'type', 'task')))$$,
         :'task'),
  'the section read carries version, status, priority, due date, completion and parents');
select results_eq(format('select id, rel_kind, rel_dir from list_my_tasks(true, %L)', :'task'),
  format($$values (%L::uuid, 'belongs_to'::text, 'out'::text)$$, :'sub'), 'with a host: its subtasks and their link');
select tests.logout();

-- Levels: Eve edits the task and the project, Rita reads both, Sam has nothing.
insert into item_access (item_id, user_id, level)
select i, u, l from (values (:'task'::uuid, :'eve'::uuid, 'editor'), (:'proj'::uuid, :'eve'::uuid, 'editor'),
                            (:'task'::uuid, :'rita'::uuid, 'reader'), (:'proj'::uuid, :'rita'::uuid, 'reader')) v (i, u, l);
insert into user_connections (user_id, other_id) values (:'olga', :'sam'), (:'rita', :'olga'), (:'olga', :'pia');

create temp table refusals (who uuid, call text, expected text, why text);
insert into refusals values
  (:'pia', 'select create_task(''x'')', 'NOT_APPROVED', 'an account waiting for approval creates nothing'),
  (:'pia', format('select my_pending_task_ids()'), 'NOT_APPROVED', 'nor reads its pending tasks'),
  (:'rita', format('select update_task_details(%L, null, %L, null, null, null, null)', :'task', 'done'), 'FORBIDDEN',
   'a reader does not change the fields'),
  (:'sam', format('select update_task_details(%L, null, %L, null, null, null, null)', :'task', 'done'), 'NOT_FOUND',
   'nor does a stranger'),
  (:'rita', format('select assign_user_to_task(%L, %L)', :'task', :'olga'), 'FORBIDDEN', 'a reader assigns nobody'),
  (:'sam', format('select assign_user_to_task(%L, %L)', :'task', :'sam'), 'NOT_FOUND', 'a stranger assigns nobody, not even himself'),
  (:'olga', format('select assign_user_to_task(%L, %L)', :'task', :'eve'), 'NOT_CONNECTED', 'only connected users are assigned'),
  (:'eve', format('select assign_user_to_task(%L, %L)', :'task', :'sam'), 'NOT_OWNER',
   'an editor does not hand the task to someone who cannot see it'),
  (:'olga', format('select assign_user_to_task(%L, %L)', :'task', :'pia'), 'UNREACHABLE', 'nor users waiting for approval'),
  (:'olga', format('select assign_user_to_task(%L, %L)', :'proj', :'sam'), 'INVALID_ARGUMENT', 'only tasks take assignees'),
  (:'sam', format('select unassign_task(%L, %L)', :'task', :'olga'), 'NOT_FOUND', 'a stranger unassigns nobody'),
  (:'sam', format('select respond_assignment(%L, true)', :'task'), 'NOT_FOUND', 'nor answers for the task'),
  (:'rita', format('select respond_assignment(%L, true)', :'task'), 'NOT_PENDING', 'an answer needs a waiting assignment'),
  (:'sam', format('select propose_task_anchor(%L, %L)', :'task', :'proj'), 'NOT_FOUND', 'a stranger places nothing'),
  (:'rita', format('select propose_task_anchor(%L, %L)', :'task', :'proj'), 'FORBIDDEN', 'a reader of both sides places nothing'),
  (:'olga', format('select propose_task_anchor(%L, %L)', :'task', :'sub'), 'INVALID_ARGUMENT', 'anchors are projects and spaces'),
  (:'rita', format('select request_task_detach(%L, %L)', :'task', :'proj'), 'FORBIDDEN', 'a reader of both sides detaches nothing'),
  (:'sam', format('select finalize_task_detach(%L, %L)', :'task', :'proj'), 'NOT_FOUND', 'nor does a stranger');
select is(tests.try_as(who, call), expected, why) from refusals;

select tests.login(:'sam');
select is_empty(format('select * from assignees_of_tasks(array[%L]::uuid[])', :'task'), 'a stranger sees no assignees');
select is(my_task_assignment(:'task'), null, 'and no assignment state');
select tests.logout();

-- Assignment: pending → accepted; declined is never shown as assigned ------------------------------
select is(tests.try_as(:'olga', format('select assign_user_to_task(%L, %L)', :'task', :'sam')), 'ok',
  'Olga assigns Sam, whom she is connected with');
select is(tests.try_as(:'olga', format('select assign_user_to_task(%L, %L)', :'task', :'rita')), 'ok',
  'and Rita, who connected with her');
select tests.login(:'sam');
select results_eq('select * from my_pending_task_ids()', format('values (%L::uuid)', :'task'), 'pending for Sam');
select is(my_task_assignment(:'task'), 'assigned', 'his state is assigned');
select is((select my_level from list_my_tasks(true) where id = :'task'), 'reader', 'he reads the task while it waits');
select throws_ok(format('select update_task_details(%L, null, %L, null, null, null, null)', :'task', 'done'), '42501', null,
  'but does not change it before accepting');
select respond_assignment(:'task', true);
select is_empty('select * from my_pending_task_ids()', 'accepting ends the pending state');
select lives_ok(format('select update_task_details(%L, null, %L, null, null, null, null)', :'task', 'in_progress'),
  'an accepted assignee changes the status');
select throws_ok(format('select respond_assignment(%L, false)', :'task'), 'P0002', null, 'an answer is given once');
select tests.logout();

select tests.login(:'rita');
select respond_assignment(:'task', false);
select is(my_task_assignment(:'task'), 'declined', 'Rita declined');
select tests.logout();
select tests.login(:'olga');
select results_eq(format('select user_id, name, level from assignees_of_tasks(array[%L, %L]::uuid[])', :'task', :'sub'),
  format($$values (%L::uuid, 'Sam Stranger'::text, 'editor'::text)$$, :'sam'),
  'the task lists Sam with his level; Rita, who declined, is not an assignee');
select tests.logout();
select is((select level from item_access where item_id = :'task' and user_id = :'rita'), 'reader',
  'declining leaves access from a share untouched');

select is(tests.try_as(:'olga', format('select unassign_task(%L, %L)', :'task', :'sam')), 'ok', 'Olga takes Sam off');
select tests.login(:'sam');
select is_empty(format('select * from get_item(%L)', :'task'), 'with the assignment goes the access it gave');
select tests.logout();

-- Anchors ---------------------------------------------------------------------------------------
select tests.login(:'olga');
select create_item('project', 'Olga garden') as garden \gset
select tests.logout();
insert into item_access (item_id, user_id, level) values (:'garden', :'eve', 'reader');
select is(tests.try_as(:'eve', format('select pg_temp.expect(propose_task_anchor(%L, %L), %L)', :'task', :'garden', 'proposed')),
  'ok', 'an editor of the task who only reads the project leaves a proposal');
select is((select count(*)::integer from relations where from_id = :'task' and to_id = :'garden'), 0, 'which places nothing yet');
select is(tests.try_as(:'olga', format('select pg_temp.expect(propose_task_anchor(%L, %L), %L)', :'task', :'garden', 'attached')),
  'ok', 'the project''s owner proposing the same places it');
select is((select count(*)::integer from task_anchor_requests where task_id = :'task'), 0, 'and the proposal is settled');

select is(tests.try_as(:'eve', format('select propose_task_anchor(%L, %L)', :'task', :'proj')), 'ok',
  'an editor of both sides places the task at once');
select is(tests.try_as(:'eve', format('select finalize_task_detach(%L, %L)', :'task', :'proj')), 'NOT_REQUESTED',
  'a detach is not finalised without its request');
select is(tests.try_as(:'rita', format('select request_task_detach(%L, %L)', :'task', :'proj')), 'FORBIDDEN',
  'a reader cannot request it');
select is(tests.try_as(:'eve', format('select request_task_detach(%L, %L)', :'task', :'proj')), 'ok', 'Eve requests it');
select is((select count(*)::integer from relations where from_id = :'task' and to_id = :'proj'), 1,
  'the request alone leaves the task placed');
select is(tests.try_as(:'rita', format('select finalize_task_detach(%L, %L)', :'task', :'proj')), 'FORBIDDEN',
  'a reader cannot finalise someone''s request');
select is(tests.try_as(:'eve', format('select finalize_task_detach(%L, %L)', :'task', :'proj')), 'ok', 'Eve finalises');
select is((select count(*)::integer from relations where from_id = :'task' and to_id = :'proj'), 0, 'the task is out of the project');
select is(tests.try_as(:'eve', format('select request_task_detach(%L, %L)', :'task', :'proj')), 'NOT_FOUND',
  'a task that is not placed there cannot be detached');

select * from finish();
rollback;
