-- The icon name check serves the tables' constraints and set_item_icon, which
-- run as the owner; like every internal helper, API users may not call it.
revoke all on function app.is_container_icon(text) from public;
