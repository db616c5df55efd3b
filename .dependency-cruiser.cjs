// Layers of the client, checked by `npx depcruise client` (scripts/test.d/22-client-lint.sh).
// Type-only imports count too: a layer that needs another's types depends on it.
/** @type {import('dependency-cruiser').IConfiguration} */
module.exports = {
  forbidden: [
    {
      name: "no-circular",
      severity: "error",
      comment:
        "An import cycle makes load order matter and ties the modules on it into one. Type-only imports vanish at compile time and a lazy import loads on use, so neither closes a cycle.",
      from: { path: "^client/" },
      to: { circular: true, viaOnly: { dependencyTypesNot: ["type-only", "dynamic-import"] } },
    },
    {
      name: "data-imports-no-component",
      severity: "error",
      comment: "client/data is the data-access layer: no components, no component modules, no component set.",
      from: { path: "^client/data/" },
      to: {
        path: [
          "\\.tsx$",
          // The build-time settings (backend address and key) are plain values.
          "^client/boot/(?!settings\\.ts$)",
          "^client/(components|content|items|mobile|people|session|shell|theme)/",
          "node_modules/(react|react-dom|react-router|@mui/[^/]+|@emotion/[^/]+|@dnd-kit/[^/]+)/",
        ],
      },
    },
    {
      name: "data-holds-no-texts",
      severity: "error",
      comment: "Texts for the user are chosen where they are shown, not in the data-access layer.",
      from: { path: "^client/data/" },
      to: { path: "^client/i18n/" },
    },
    {
      name: "data-holds-no-tsx",
      severity: "error",
      comment: "A .tsx file in client/data is a component in the data-access layer.",
      from: { path: "^client/data/.+\\.tsx$" },
      to: {},
    },
    {
      name: "data-holds-no-lone-tsx",
      severity: "error",
      comment: "A .tsx file in client/data is a component in the data-access layer.",
      from: { path: "^client/data/.+\\.tsx$", orphan: true },
      to: {},
    },
    {
      name: "no-tsx-from-data",
      severity: "error",
      comment: "A .tsx file in client/data is a component in the data-access layer.",
      from: {},
      to: { path: "^client/data/.+\\.tsx$" },
    },
    {
      name: "shell-not-into-sections",
      severity: "error",
      comment: "The shell stands below the pages and imports nothing of the section pages.",
      from: { path: "^client/shell/" },
      to: { path: "^client/items/sections/" },
    },
    {
      name: "sections-not-into-shell",
      severity: "error",
      comment:
        "The section pages use only the shell's shared helpers (dialog frame, back handling, header, layout sizes), never its layout or routes.",
      from: { path: "^client/items/sections/" },
      to: {
        path: "^client/shell/",
        pathNot: "^client/shell/(AppDialog|useBackClose|HeaderProvider|layoutSizes)\\.tsx?$",
      },
    },
    {
      name: "not-to-unresolvable",
      severity: "error",
      comment: "An import that resolves to nothing fails at build time anyway; here it is named.",
      from: { path: "^client/" },
      to: { couldNotResolve: true },
    },
  ],
  options: {
    doNotFollow: { path: "node_modules" },
    tsPreCompilationDeps: true,
    tsConfig: { fileName: "tsconfig.json" },
    enhancedResolveOptions: {
      exportsFields: ["exports"],
      conditionNames: ["import", "require", "node", "default", "types"],
      extensions: [".ts", ".tsx", ".js", ".mjs", ".cjs", ".json"],
    },
    exclude: { path: "(^|/)node_modules/" },
  },
}
