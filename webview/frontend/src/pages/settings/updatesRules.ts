// Display rules of the updates and backups panel.

export type UpdateStatus = 'idle' | 'checking' | 'up-to-date' | 'available' | 'incompatible' | 'downloading' | 'ready' | 'error';

export interface CheckReply {
  available?: boolean;
  version?: string;
  compatible?: boolean;
  compatibilityReason?: string;
}

export function statusAfterCheck(reply: CheckReply | null | undefined): UpdateStatus {
  if (!reply?.available) return 'up-to-date';
  return reply.compatible === false ? 'incompatible' : 'available';
}

export function formatBackupSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export function formatBackupTime(createdAt: string): string {
  try {
    const date = new Date(createdAt);
    if (Number.isNaN(date.getTime())) return createdAt;
    return date.toLocaleString('ru-RU', { day: '2-digit', month: '2-digit', year: 'numeric', hour: '2-digit', minute: '2-digit' });
  } catch {
    return createdAt;
  }
}
