// The frame of the journal, hidden and trash pages: titled cards in a column.
import Box from "@mui/material/Box"
import Card from "@mui/material/Card"
import CardContent from "@mui/material/CardContent"
import Stack from "@mui/material/Stack"
import Typography from "@mui/material/Typography"
import type { ReactNode } from "react"

export function PageColumn({ page, children }: { page: string; children: ReactNode }) {
  return (
    <Box data-page={page} sx={{ display: "flex", justifyContent: "center", p: { xs: 1, sm: 2 } }}>
      <Stack spacing={2} sx={{ width: "100%", maxWidth: 900, minWidth: 0 }}>
        {children}
      </Stack>
    </Box>
  )
}

export function TitledCard({ title, children, testId }: { title: string; children: ReactNode; testId?: string }) {
  return (
    <Card data-testid={testId}>
      <CardContent>
        <Typography variant="h6" component="h2" sx={{ fontWeight: 700, mb: 1 }}>
          {title}
        </Typography>
        {children}
      </CardContent>
    </Card>
  )
}

/** A page of one titled card. */
export function PageCard({ page, title, children }: { page: string; title: string; children: ReactNode }) {
  return (
    <PageColumn page={page}>
      <TitledCard title={title}>{children}</TitledCard>
    </PageColumn>
  )
}
