// The compact text fields are shorter than the component set assumes, so a
// resting label would sit on the bottom border; centre it on the input line.
export const compactLabelSlot = {
  inputLabel: {
    sx: {
      '&.MuiInputLabel-sizeSmall:not(.MuiInputLabel-shrink)': {
        transform: 'translate(14px, 5px) scale(1)',
        fontSize: '0.8rem',
      },
    },
  },
} as const
