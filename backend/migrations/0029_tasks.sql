-- Tasks: creation with their fields, versioned field writes that record when
-- a task was closed, assignment to users who accept or decline it, and the
-- placement of tasks into projects and spaces (proposed, and removed by a
-- request that a second call finalises). The section read gains the task
-- columns.

-- Status and priority values, checked before any write so the caller gets a
-- message instead of a constraint name.
create or replace function app.check_task_fields(p_status text, p_priority integer,
                                                 p_start_at timestamptz, p_due_at timestamptz)
returns void
language plpgsql immutable
set search_path = ''
as $$
begin
  if p_status is not null and p_status not in ('todo', 'in_progress', 'done', 'cancelled') then
    raise exception 'INVALID_ARGUMENT: unknown task status "%"', left(p_status, 40) using errcode = '22023';
  end if;
  if p_priority is not null and p_priority not between 1 and 3 then
    raise exception 'INVALID_ARGUMENT: the priority must be 1, 2 or 3' using errcode = '22023';
  end if;
  if p_start_at is not null and p_due_at is not null and p_due_at < p_start_at then
    raise exception 'INVALID_ARGUMENT: the due date cannot be before the start' using errcode = '22023';
  end if;
end
$$;

create or replace function app.is_closed_status(p_status text) returns boolean
language sql immutable
set search_path = ''
as $$
  select p_status in ('done', 'cancelled')
$$;

create or replace function public.create_task(p_title text, p_start_at timestamptz default null,
                                              p_due_at timestamptz default null, p_status text default null,
                                              p_priority integer default null)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_status text := coalesce(nullif(btrim(p_status), ''), 'todo');
  v_id uuid;
begin
  perform app.check_task_fields(v_status, p_priority, p_start_at, p_due_at);
  v_id := app.new_item(v_uid, 'task', btrim(p_title));
  update public.task_details
     set status = v_status, priority = p_priority, start_at = p_start_at, due_at = p_due_at,
         completed_at = case when app.is_closed_status(v_status) then now() end
   where item_id = v_id;
  return v_id;
end
$$;

-- A partial write: null leaves a field as it is, p_clear names the fields to
-- empty. Closing a task stamps completed_at; reopening it clears the stamp;
-- moving between the two closed states keeps the first stamp.
create or replace function public.update_task_details(
  p_id uuid, p_expected_version integer, p_status text default null, p_priority integer default null,
  p_start_at timestamptz default null, p_due_at timestamptz default null, p_clear text[] default null)
returns integer
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_item public.items;
  v_old public.task_details;
  v_new public.task_details;
begin
  perform app.require_level(p_id, v_uid, 'editor');
  select * into v_item from public.items where id = p_id for update;
  if v_item.type <> 'task' then
    raise exception 'INVALID_ARGUMENT: this item is not a task' using errcode = '22023';
  end if;
  if p_clear is not null and exists (
      select 1 from unnest(p_clear) c where c is null or c not in ('priority', 'start_at', 'due_at')) then
    raise exception 'INVALID_ARGUMENT: only priority, start_at and due_at can be cleared' using errcode = '22023';
  end if;
  if p_expected_version is not null and p_expected_version <> v_item.version then
    raise exception 'STALE_VERSION: expected version %, the item is at version %',
      p_expected_version, v_item.version using errcode = 'P0001';
  end if;
  insert into public.task_details (item_id) values (p_id) on conflict do nothing;
  select * into v_old from public.task_details where item_id = p_id for update;

  v_new := v_old;
  v_new.status := coalesce(p_status, v_old.status);
  v_new.priority := case when 'priority' = any (coalesce(p_clear, '{}')) then null
                         else coalesce(p_priority, v_old.priority) end;
  v_new.start_at := case when 'start_at' = any (coalesce(p_clear, '{}')) then null
                         else coalesce(p_start_at, v_old.start_at) end;
  v_new.due_at := case when 'due_at' = any (coalesce(p_clear, '{}')) then null
                       else coalesce(p_due_at, v_old.due_at) end;
  perform app.check_task_fields(v_new.status, v_new.priority, v_new.start_at, v_new.due_at);
  v_new.completed_at := case
    when not app.is_closed_status(v_new.status) then null
    when app.is_closed_status(v_old.status) then coalesce(v_old.completed_at, now())
    else now() end;

  update public.task_details
     set status = v_new.status, priority = v_new.priority, start_at = v_new.start_at,
         due_at = v_new.due_at, completed_at = v_new.completed_at
   where item_id = p_id;
  update public.items
     set version = version + 1, updated_at = now(), updated_by = v_uid
   where id = p_id
   returning version into v_item.version;

  perform app.log(p_id, v_uid, 'task.updated',
                  case when v_new.status is distinct from v_old.status
                       then jsonb_build_object('status', v_new.status) end);
  perform app.mark_seen(p_id, v_uid);
  perform app.touch(v_uid);
  return v_item.version;
end
$$;

-- The section read with the task columns. Every row of the tree read is a
-- task, so each has its details row (made at creation).
drop function if exists public.list_my_tasks(boolean, uuid);
create function public.list_my_tasks(p_show_all boolean default false, p_host uuid default null)
returns table (id uuid, title text, item_type text, created_at timestamptz, my_level text,
               is_orphan boolean, parents jsonb, rel_kind text, rel_dir text, version integer,
               status text, priority integer, due_at timestamptz, completed_at timestamptz)
language sql stable security definer
set search_path = ''
as $$
  select r.id, r.title, r.item_type, r.created_at, r.my_level, r.is_orphan, r.parents,
         r.rel_kind, r.rel_dir, i.version, d.status, d.priority, d.due_at, d.completed_at
    from app.tree_rows(app.tree_caller(p_host), array['task'], array['task'], p_host,
                       coalesce(p_show_all, false)) r
    join public.items i on i.id = r.id
    left join public.task_details d on d.item_id = r.id
$$;

-- Assignment ---------------------------------------------------------------------

-- Whether two users are connected, whichever of them made the connection.
create or replace function app.connected(p_a uuid, p_b uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select exists (select 1 from public.user_connections c
                  where (c.user_id = p_a and c.other_id = p_b) or (c.user_id = p_b and c.other_id = p_a))
$$;

-- An assignment lets the assignee read the task while it waits for the
-- answer, and edit it once accepted. Only grants the assignment made are
-- changed or taken back; access the user holds by a share stays as it is.
create or replace function app.assignment_grant(p_task uuid, p_user uuid, p_level text, p_by uuid)
returns void
language plpgsql volatile security definer
set search_path = ''
as $$
begin
  insert into public.item_access as a (item_id, user_id, level, source, granted_by)
  values (p_task, p_user, p_level, 'assignment', p_by)
  on conflict (item_id, user_id) do update
    set level = excluded.level
  where a.source = 'assignment' and a.renounced_at is null;
end
$$;

create or replace function app.assignment_ungrant(p_task uuid, p_user uuid) returns void
language sql volatile security definer
set search_path = ''
as $$
  delete from public.item_access where item_id = p_task and user_id = p_user and source = 'assignment'
$$;

create or replace function app.require_task(p_task uuid) returns void
language plpgsql stable security definer
set search_path = ''
as $$
begin
  if app.type_of(p_task) is distinct from 'task' then
    raise exception 'INVALID_ARGUMENT: this item is not a task' using errcode = '22023';
  end if;
end
$$;

-- Assignees waiting for their answer and those who accepted; one who declined
-- is no assignee.
create or replace function public.assignees_of_tasks(p_task_ids uuid[])
returns table (task_id uuid, user_id uuid, name text, level text, state text)
language plpgsql stable security definer
set search_path = ''
as $$
#variable_conflict use_column
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select t.task_id, t.user_id, p.display_name, app.item_level(t.task_id, t.user_id), t.state
    from (select distinct u as id from unnest(p_task_ids) u) x
    join public.task_assignments t on t.task_id = x.id
    join public.profiles p on p.id = t.user_id
   where t.state in ('assigned', 'accepted') and app.item_level(x.id, v_uid) is not null
   order by t.task_id, t.created_at, t.user_id;
end
$$;

-- Editors assign. The assignee must be an approved user connected with the
-- assigner (either way) who does not turn the assigner's offers away;
-- assigning oneself needs no answer.
create or replace function public.assign_user_to_task(p_task uuid, p_user uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_state text;
begin
  perform app.require_level(p_task, v_uid, 'editor');
  perform app.require_task(p_task);
  if p_user is null or not exists (select 1 from public.profiles where id = p_user) then
    raise exception 'NOT_FOUND: no such user' using errcode = 'P0002';
  end if;
  if p_user <> v_uid then
    if not app.connected(v_uid, p_user) then
      raise exception 'NOT_CONNECTED: connect with this user before assigning tasks to them'
        using errcode = '42501';
    end if;
    if not app.reachable(v_uid, p_user) then
      raise exception 'UNREACHABLE: this user does not take tasks from you' using errcode = '42501';
    end if;
  end if;
  select state into v_state from public.task_assignments where task_id = p_task and user_id = p_user;
  if v_state in ('assigned', 'accepted') then
    return;
  end if;
  insert into public.task_assignments as t (task_id, user_id, state, assigned_by, answered_at)
  values (p_task, p_user, case when p_user = v_uid then 'accepted' else 'assigned' end, v_uid,
          case when p_user = v_uid then now() end)
  on conflict (task_id, user_id) do update
    set state = excluded.state, assigned_by = excluded.assigned_by, created_at = now(),
        answered_at = excluded.answered_at;
  if p_user <> v_uid and app.item_level(p_task, p_user) is null then
    perform app.assignment_grant(p_task, p_user, 'reader', v_uid);
  end if;
  perform app.log(p_task, v_uid, 'task.assigned', jsonb_build_object('user', p_user));
  perform app.touch(v_uid);
end
$$;

-- Editors take anyone off a task; an assignee may take themselves off.
create or replace function public.unassign_task(p_task uuid, p_user uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_task, v_uid, case when p_user = v_uid then 'reader' else 'editor' end);
  delete from public.task_assignments where task_id = p_task and user_id = p_user;
  if not found then
    raise exception 'NOT_FOUND: this user is not assigned to the task' using errcode = 'P0002';
  end if;
  perform app.assignment_ungrant(p_task, p_user);
  perform app.log(p_task, v_uid, 'task.unassigned', jsonb_build_object('user', p_user));
  perform app.touch(v_uid);
end
$$;

-- The caller's own assignment state: 'assigned' (waiting), 'accepted',
-- 'declined', or null.
create or replace function public.my_task_assignment(p_task uuid) returns text
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if app.item_level(p_task, v_uid) is null then
    return null;
  end if;
  return (select state from public.task_assignments where task_id = p_task and user_id = v_uid);
end
$$;

create or replace function public.respond_assignment(p_task uuid, p_accept boolean) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  if p_accept is null then
    raise exception 'INVALID_ARGUMENT: accept or decline' using errcode = '22023';
  end if;
  perform app.require_level(p_task, v_uid, 'reader');
  update public.task_assignments
     set state = case when p_accept then 'accepted' else 'declined' end, answered_at = now()
   where task_id = p_task and user_id = v_uid and state = 'assigned';
  if not found then
    raise exception 'NOT_PENDING: no assignment of this task waits for your answer' using errcode = 'P0002';
  end if;
  if p_accept then
    -- An accepted task is worked on: its status and dates are the assignee's to change.
    if app.level_rank(app.item_level(p_task, v_uid)) < app.level_rank('editor') then
      perform app.assignment_grant(p_task, v_uid, 'editor', null);
    end if;
  else
    perform app.assignment_ungrant(p_task, v_uid);
  end if;
  perform app.log(p_task, v_uid, case when p_accept then 'task.accepted' else 'task.declined' end);
  perform app.touch(v_uid);
end
$$;

create or replace function public.my_pending_task_ids() returns setof uuid
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select t.task_id from public.task_assignments t join public.items i on i.id = t.task_id
   where t.user_id = v_uid and t.state = 'assigned' and i.trashed_at is null
   order by t.created_at, t.task_id;
end
$$;

-- Anchors -------------------------------------------------------------------------

create or replace function app.require_anchor(p_task uuid, p_anchor uuid) returns void
language plpgsql stable security definer
set search_path = ''
as $$
begin
  perform app.require_task(p_task);
  if app.type_of(p_anchor) is distinct from 'project' and app.type_of(p_anchor) is distinct from 'space' then
    raise exception 'INVALID_ARGUMENT: a task is placed only into a project or a space' using errcode = '22023';
  end if;
end
$$;

-- Placing a task is a proposal. An editor of the anchor places it at once
-- (reading the task is enough, as for any container). An editor of the task
-- who only reads the anchor leaves a request; it takes effect when an editor
-- of the anchor proposes the same placement. Answers 'attached' or 'proposed'.
create or replace function public.propose_task_anchor(p_task uuid, p_anchor uuid) returns text
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_task text;
  v_anchor text;
begin
  v_task := app.require_level(p_task, v_uid, 'reader');
  v_anchor := app.require_level(p_anchor, v_uid, 'reader');
  perform app.require_anchor(p_task, p_anchor);
  if app.level_rank(v_anchor) >= app.level_rank('editor') then
    insert into public.relations (from_id, to_id, kind, created_by)
    values (p_task, p_anchor, 'belongs_to', v_uid)
    on conflict do nothing;
    delete from public.task_anchor_requests where task_id = p_task and anchor_id = p_anchor;
    perform app.log(p_task, v_uid, 'belongs_to.added', jsonb_build_object('container', p_anchor));
    perform app.touch(v_uid);
    return 'attached';
  end if;
  if app.level_rank(v_task) < app.level_rank('editor') then
    raise exception 'FORBIDDEN: this needs the editor level on the task or on the project or space'
      using errcode = '42501';
  end if;
  if exists (select 1 from public.relations
              where from_id = p_task and to_id = p_anchor and kind = 'belongs_to') then
    return 'attached';
  end if;
  insert into public.task_anchor_requests (task_id, anchor_id, kind, requested_by)
  values (p_task, p_anchor, 'attach', v_uid)
  on conflict (task_id, anchor_id, kind) do update set requested_by = excluded.requested_by, created_at = now();
  perform app.log(p_task, v_uid, 'task.anchor_proposed', jsonb_build_object('anchor', p_anchor));
  perform app.touch(v_uid);
  return 'proposed';
end
$$;

-- Who may take a task out of a project or space: an editor of either side.
create or replace function app.require_detach_level(p_task uuid, p_anchor uuid, p_user uuid) returns void
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_task text := app.require_level(p_task, p_user, 'reader');
  v_anchor text := app.require_level(p_anchor, p_user, 'reader');
begin
  if greatest(app.level_rank(v_task), app.level_rank(v_anchor)) < app.level_rank('editor') then
    raise exception 'FORBIDDEN: this needs the editor level on the task or on the project or space'
      using errcode = '42501';
  end if;
end
$$;

-- The first half of a detach: records the request; the task stays placed.
create or replace function public.request_task_detach(p_task uuid, p_anchor uuid) returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_detach_level(p_task, p_anchor, v_uid);
  perform app.require_anchor(p_task, p_anchor);
  if not exists (select 1 from public.relations
                  where from_id = p_task and to_id = p_anchor and kind = 'belongs_to') then
    raise exception 'NOT_FOUND: the task is not placed there' using errcode = 'P0002';
  end if;
  insert into public.task_anchor_requests (task_id, anchor_id, kind, requested_by)
  values (p_task, p_anchor, 'detach', v_uid)
  on conflict (task_id, anchor_id, kind) do update set requested_by = excluded.requested_by, created_at = now();
  perform app.touch(v_uid);
end
$$;

-- The second half: only a standing request is finalised, and only by one who
-- may detach. Answers 'detached'.
create or replace function public.finalize_task_detach(p_task uuid, p_anchor uuid) returns text
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_detach_level(p_task, p_anchor, v_uid);
  delete from public.task_anchor_requests
   where task_id = p_task and anchor_id = p_anchor and kind = 'detach';
  if not found then
    raise exception 'NOT_REQUESTED: request the detach first' using errcode = 'P0002';
  end if;
  delete from public.relations where from_id = p_task and to_id = p_anchor and kind = 'belongs_to';
  if found then
    perform app.log(p_task, v_uid, 'belongs_to.removed', jsonb_build_object('container', p_anchor));
  end if;
  perform app.touch(v_uid);
  return 'detached';
end
$$;

revoke all on function app.check_task_fields(text, integer, timestamptz, timestamptz),
  app.is_closed_status(text), app.connected(uuid, uuid), app.assignment_grant(uuid, uuid, text, uuid),
  app.assignment_ungrant(uuid, uuid), app.require_task(uuid), app.require_anchor(uuid, uuid),
  app.require_detach_level(uuid, uuid, uuid) from public;

revoke all on function public.create_task(text, timestamptz, timestamptz, text, integer),
  public.update_task_details(uuid, integer, text, integer, timestamptz, timestamptz, text[]),
  public.list_my_tasks(boolean, uuid), public.assignees_of_tasks(uuid[]),
  public.assign_user_to_task(uuid, uuid), public.unassign_task(uuid, uuid),
  public.my_task_assignment(uuid), public.respond_assignment(uuid, boolean),
  public.my_pending_task_ids(), public.propose_task_anchor(uuid, uuid),
  public.request_task_detach(uuid, uuid), public.finalize_task_detach(uuid, uuid) from public, anon;
grant execute on function public.create_task(text, timestamptz, timestamptz, text, integer),
  public.update_task_details(uuid, integer, text, integer, timestamptz, timestamptz, text[]),
  public.list_my_tasks(boolean, uuid), public.assignees_of_tasks(uuid[]),
  public.assign_user_to_task(uuid, uuid), public.unassign_task(uuid, uuid),
  public.my_task_assignment(uuid), public.respond_assignment(uuid, boolean),
  public.my_pending_task_ids(), public.propose_task_anchor(uuid, uuid),
  public.request_task_detach(uuid, uuid), public.finalize_task_detach(uuid, uuid)
  to authenticated, service_role;
